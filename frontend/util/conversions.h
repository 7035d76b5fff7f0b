// Number texts of the front end: how configuration values are written
// (floats like %.7G with '.', int32 in decimal, bools as True/False) and how
// texts are read back (',' accepted as decimal separator). Independent of
// the process locale.
#pragma once

#include <cstdint>
#include <string>

// A float as by %.7G with '.' (0.33, 2.2, 1, -0.5, 1E-05).
std::string formatSingle(float v);
// A double as by %.15G with '.' (0.1, 0.33, 0).
std::string formatDouble(double v);
// Exactly two decimals with a leading 0 (0.15, 0.40, 1.00).
std::string formatFixed2(double v);
std::string formatInt(int64_t v);
std::string formatBool(bool v);  // "True" / "False"

// The longest leading decimal number of text ('.' as the only decimal
// separator, optional blanks before it, optional sign and exponent); 0 when
// text has none. Sets *found (when given) to whether a number was there.
double parseLeadingNumber(const std::string& text, bool* found = nullptr);

// Text that as a whole is a number (surrounding blanks allowed; ',' is read
// as '.'). Throws AppError AppErrorCode::TypeMismatch otherwise.
double parseWholeNumber(const std::string& text);

// Nearest integer, ties to even (1.5 -> 2, 2.5 -> 2, 89.5 -> 90).
double roundHalfEven(double v);

// Rounded (ties to even) and checked to fit int32; throws AppErrorCode::Overflow.
int32_t toInt32Rounded(double v);
// Checked to fit a float; throws AppErrorCode::Overflow.
float toSingleChecked(double v);

// mcSng: replaces every ',' by '.' and reads the leading number (0 when
// none), so "0,5" and "0.5" both give 0.5. A value outside the float range
// raises AppError AppErrorCode::Overflow, source "mcSng", description
// "Error parsing expression into single".
float mcSng(const std::string& value);
float mcSng(double value);
