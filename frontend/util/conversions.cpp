/*
 * Writes numbers with std::to_chars and reads them with its own scanner plus strtod_l in the "C"
 * locale, so neither direction depends on the process locale. Range and shape failures are raised
 * as AppError codes, which mcSng rewraps with its own source.
 */
#include "frontend/util/conversions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "frontend/util/app_error.h"

namespace {

// Uppercases every letter: to_chars' exponent 'e' becomes 'E' and "inf" becomes "INF".
std::string upperExponent(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

std::string toChars(double v, std::chars_format format, int precision) {
  // 400 chars hold the longest fixed form at two decimals, since DBL_MAX has 309 integer digits.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, format, precision);
  return std::string(buf, res.ptr);
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Length of the decimal number at text[pos] (sign, digits, '.', exponent),
// 0 when there is none.
size_t scanNumber(const std::string& text, size_t pos) {
  size_t i = pos;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  // A lone sign or point, as in "+" or ".", is no number.
  if (digits == 0) return 0;
  // The exponent counts only when a digit follows its sign: "2e+" scans as "2", length 1.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  return i - pos;
}

// Converts a validated number text in the "C" locale (overflow gives
// infinity, underflow 0).
double convertNumber(const std::string& number) {
  // Made once per process, so strtod_l reads '.' whatever locale setlocale installed.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace

std::string formatSingle(float v) {
  return upperExponent(toChars(static_cast<double>(v), std::chars_format::general, 7));
}

std::string formatDouble(double v) {
  return upperExponent(toChars(v, std::chars_format::general, 15));
}

std::string formatFixed2(double v) {
  if (!std::isfinite(v)) return upperExponent(toChars(v, std::chars_format::general, 2));
  return toChars(v, std::chars_format::fixed, 2);
}

std::string formatInt(int64_t v) { return std::to_string(v); }

std::string formatBool(bool v) { return v ? "True" : "False"; }

double parseLeadingNumber(const std::string& text, bool* found) {
  size_t pos = 0;
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  size_t len = scanNumber(text, pos);
  if (found) *found = len > 0;
  if (len == 0) return 0;
  return convertNumber(text.substr(pos, len));
}

double parseWholeNumber(const std::string& text) {
  std::string t = text;
  for (char& ch : t)
    if (ch == ',') ch = '.';
  size_t begin = 0, end = t.size();
  while (begin < end && isBlank(t[begin])) ++begin;
  while (end > begin && isBlank(t[end - 1])) --end;
  size_t len = scanNumber(t, begin);
  // Leftover text such as "1.5x" or "1 2" ends the scan short of end.
  if (len == 0 || begin + len != end) throw makeAppError(AppErrorCode::TypeMismatch);
  return convertNumber(t.substr(begin, len));
}

double roundHalfEven(double v) {
  if (!std::isfinite(v)) return v;
  double f = std::floor(v);
  double diff = v - f;
  // Only an exact .5 remainder reaches the even test: 2.5 stays 2, 3.5 becomes 4, and -2.5 (floor
  // -3, odd) becomes -2.
  if (diff < 0.5) return f;
  if (diff > 0.5) return f + 1;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

int32_t toInt32Rounded(double v) {
  double r = roundHalfEven(v);
  // The negated test also catches NaN, which fails both comparisons.
  if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
    throw makeAppError(AppErrorCode::Overflow);
  return static_cast<int32_t>(r);
}

float toSingleChecked(double v) {
  constexpr double largest = std::numeric_limits<float>::max();
  // Values less than half a step above the largest float still round to it.
  constexpr double limit = largest + 0x1p103;
  // 0x1p103 is half of 2^104, the gap between the two largest float magnitudes, so the limit is
  // where rounding would leave the float range.
  if (std::isnan(v) || std::fabs(v) >= limit) throw makeAppError(AppErrorCode::Overflow);
  if (std::fabs(v) > largest) return static_cast<float>(std::copysign(largest, v));
  return static_cast<float>(v);
}

float mcSng(const std::string& value) {
  std::string t = value;
  for (char& ch : t)
    if (ch == ',') ch = '.';
  try {
    // Text with no number gives 0, which fits; only huge values or infinity throw.
    return toSingleChecked(parseLeadingNumber(t));
  } catch (const AppError& e) {
    throw AppError(e.code(), "Error parsing expression into single", "mcSng");
  }
}

float mcSng(double value) {
  try {
    return toSingleChecked(value);
  } catch (const AppError& e) {
    throw AppError(e.code(), "Error parsing expression into single", "mcSng");
  }
}
