// Text, number and collection helpers.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

#include "frontend/util/app_error.h"
#include "frontend/util/conversions.h"
#include "frontend/util/signed_unsigned.h"
#include "frontend/util/utilities.h"

namespace {

using Texts = std::vector<std::string>;

TEST(Text, QuoteAndNul) {
  EXPECT_EQ(quoteString("a b"), "\"a b\"");
  EXPECT_EQ(quoteString(""), "\"\"");
  // The text is wrapped in double quotes, and inner quotes are left as they are.
  EXPECT_EQ(quoteString("say \"x\""), "\"say \"x\"\"");  // nothing escaped
  // The length 5 keeps the embedded NUL in the string. trimAtNull cuts at the first NUL, giving
  // "ab".
  EXPECT_EQ(trimAtNull(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(trimAtNull("abc"), "abc");
  EXPECT_EQ(trimAtNull(std::string("\0", 1)), "");
}

TEST(Text, SplitToCollectionKeepsEmptyPieces) {
  // Empty pieces between, before and after separators are kept. An empty text gives one empty
  // piece, and a separator may be longer than one character.
  EXPECT_EQ(splitToCollection("a,,b", ","), (Texts{"a", "", "b"}));
  EXPECT_EQ(splitToCollection("", ","), (Texts{""}));
  EXPECT_EQ(splitToCollection(",a,", ","), (Texts{"", "a", ""}));
  EXPECT_EQ(splitToCollection("a::b", "::"), (Texts{"a", "b"}));
}

TEST(Text, BytesToNumber) {
  const std::string b("\x01\x02", 2);
  // The second argument picks the byte order. 1 reads the first byte as lowest (0x0201 = 513), 0
  // reads it as highest (0x0102 = 258), and 2 gives 0.
  EXPECT_EQ(bytesToNumber(b, 1), 513);
  EXPECT_EQ(bytesToNumber(b, 0), 258);
  EXPECT_EQ(bytesToNumber(b, 2), 0);
  EXPECT_EQ(bytesToNumber("", 1), 0);
  // Results are doubles read as unsigned: four 0xFF bytes give 2³² − 1, and 00 00 80 read
  // lowest-first give 0x800000 = 8388608.
  EXPECT_EQ(bytesToNumber(std::string("\xff\xff\xff\xff", 4), 0), 4294967295.0);
  EXPECT_EQ(bytesToNumber(std::string("\x00\x00\x80", 3), 1), 8388608.0);
}

TEST(Text, SplitFileNames) {
  // In a NUL-separated list, the first piece is the folder and each later piece becomes
  // folder/name, with no doubled '/'. Trailing NULs add nothing, and a text without NUL is a
  // single name.
  EXPECT_EQ(splitFileNames(std::string("/pics\0a.jpg\0b.jpg", 17)), (Texts{"/pics/a.jpg", "/pics/b.jpg"}));
  EXPECT_EQ(splitFileNames(std::string("/pics/\0a.jpg\0\0", 14)), (Texts{"/pics/a.jpg"}));
  EXPECT_EQ(splitFileNames("/pics/a b.jpg"), (Texts{"/pics/a b.jpg"}));
  EXPECT_EQ(splitFileNames(""), (Texts{""}));
}

struct FormatCase {
  float value;
  const char* text;
};

class SingleText : public ::testing::TestWithParam<FormatCase> {};

// Seven significant digits with a two-digit exponent after a capital E. For example, 1/3 gives
// 0.3333333, 123456.78 gives 123456.8, and 1e7 gives 1E+07.
TEST_P(SingleText, LikePercentSevenG) { EXPECT_EQ(formatSingle(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Cases, SingleText,
                         ::testing::Values(FormatCase{0.33f, "0.33"}, FormatCase{2.2f, "2.2"}, FormatCase{1, "1"},
                                           FormatCase{-0.5f, "-0.5"}, FormatCase{0, "0"},
                                           FormatCase{1.0005f, "1.0005"}, FormatCase{0.0001f, "0.0001"},
                                           FormatCase{0.00001f, "1E-05"}, FormatCase{9999999, "9999999"},
                                           FormatCase{10000000, "1E+07"}, FormatCase{1.0f / 3, "0.3333333"},
                                           FormatCase{123456.78f, "123456.8"}));

TEST(Numbers, OtherFormats) {
  EXPECT_EQ(formatDouble(0.1), "0.1");
  EXPECT_EQ(formatDouble(10 / 100.0), "0.1");
  EXPECT_EQ(formatDouble(33 / 100.0), "0.33");
  EXPECT_EQ(formatDouble(0), "0");
  EXPECT_EQ(formatDouble(1e-7), "1E-07");
  // formatFixed2 always prints two decimals, so 0.4 becomes "0.40" and 1 becomes "1.00".
  EXPECT_EQ(formatFixed2(0.15), "0.15");
  EXPECT_EQ(formatFixed2(0.4), "0.40");
  EXPECT_EQ(formatFixed2(1), "1.00");
  EXPECT_EQ(formatFixed2(-0.5), "-0.50");
  EXPECT_EQ(formatInt(-7), "-7");
  // Booleans are written capitalised.
  EXPECT_EQ(formatBool(true), "True");
  EXPECT_EQ(formatBool(false), "False");
}

TEST(Numbers, IndependentOfTheLocale) {
  // A locale with a decimal comma must not change the texts.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(formatSingle(0.33f), "0.33");
  EXPECT_EQ(formatFixed2(0.4), "0.40");
  EXPECT_EQ(parseLeadingNumber("0.5"), 0.5);
  // Puts LC_NUMERIC back to "C" so later tests are not run under the comma locale.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(Numbers, LeadingNumber) {
  bool found = false;
  // Leading spaces are skipped and trailing text is ignored. found reports whether any number was
  // read at all.
  EXPECT_EQ(parseLeadingNumber("  1.5abc", &found), 1.5);
  EXPECT_TRUE(found);
  EXPECT_EQ(parseLeadingNumber("abc", &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(parseLeadingNumber("-.25"), -0.25);
  EXPECT_EQ(parseLeadingNumber("+3."), 3);
  EXPECT_EQ(parseLeadingNumber("2e3x"), 2000);
  // An incomplete exponent ("2e", "2e+") is left out, and the number before it is kept.
  EXPECT_EQ(parseLeadingNumber("2e"), 2);
  EXPECT_EQ(parseLeadingNumber("2e+"), 2);
  EXPECT_EQ(parseLeadingNumber("0,5"), 0);  // ',' is no decimal point here
  EXPECT_EQ(parseLeadingNumber("."), 0);
  // An exponent too large for a double gives infinity rather than an error.
  EXPECT_TRUE(std::isinf(parseLeadingNumber("1e999")));
}

TEST(Numbers, WholeNumber) {
  EXPECT_EQ(parseWholeNumber(" 12 "), 12);
  // Unlike parseLeadingNumber, a comma is taken as the decimal point here. The whole text must be
  // one number, with spaces allowed only at the ends.
  EXPECT_EQ(parseWholeNumber("0,5"), 0.5);
  EXPECT_EQ(parseWholeNumber("-1e2"), -100);
  // Empty or blank text, trailing letters, inner spaces, a doubled sign and hex notation all throw
  // TypeMismatch.
  for (const char* bad : {"", " ", "abc", "12abc", "1 2", "--1", "0x10"}) {
    try {
      parseWholeNumber(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const AppError& e) {
      EXPECT_EQ(e.code(), AppErrorCode::TypeMismatch);
      EXPECT_EQ(e.description(), "Type mismatch");
    }
  }
}

TEST(Numbers, RoundHalfEven) {
  // Ties go to the even neighbour: 2.5 → 2, 88.5 → 88, 89.5 → 90. Values that are not ties round
  // to the nearest, so 0.49999 → 0.
  const double in[] = {1.5, 2.5, 89.5, 88.5, -0.5, -1.5, 0.49999, 2.6, -2.6};
  const double out[] = {2, 2, 90, 88, -0.0, -2, 0, 3, -3};
  for (size_t i = 0; i < sizeof in / sizeof in[0]; ++i) EXPECT_EQ(roundHalfEven(in[i]), out[i]) << in[i];
  EXPECT_EQ(toInt32Rounded(2147483647.4), 2147483647);
  // 2147483647.5 is a tie whose even neighbour is 2147483648, one past the int32 maximum, so it
  // throws. NaN throws too.
  EXPECT_THROW(toInt32Rounded(2147483647.5), AppError);
  EXPECT_THROW(toInt32Rounded(std::nan("")), AppError);
  EXPECT_EQ(toInt32Rounded(-2147483648.0), std::numeric_limits<int32_t>::min());
  // The largest float converts without change; 3.5e38 is beyond it and throws, as does an
  // infinity.
  EXPECT_EQ(toSingleChecked(3.4028235e38), std::numeric_limits<float>::max());
  EXPECT_THROW(toSingleChecked(3.5e38), AppError);
  EXPECT_THROW(toSingleChecked(-INFINITY), AppError);
}

TEST(Numbers, McSng) {
  // mcSng accepts either ',' or '.' as the decimal point, skips leading spaces, ignores trailing
  // text, and gives 0 for text with no number.
  EXPECT_EQ(mcSng("0,5"), 0.5f);
  EXPECT_EQ(mcSng("0.5"), 0.5f);
  EXPECT_EQ(mcSng("x"), 0.0f);
  EXPECT_EQ(mcSng(" -1,25 mm"), -1.25f);
  EXPECT_EQ(mcSng(2.5), 2.5f);
  try {
    // 1e40 exceeds the float range and must throw Overflow naming mcSng as its source.
    mcSng("1e40");
    ADD_FAILURE() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.code(), AppErrorCode::Overflow);
    EXPECT_EQ(e.source(), "mcSng");
    EXPECT_EQ(e.description(), "Error parsing expression into single");
  }
}

TEST(SignedUnsigned, Conversions) {
  // Values from 0 to 2ⁿ − 1 are reread as n-bit two's complement, with n = 16, 32 or 8. So 65535 →
  // −1 and 32768 → −32768.
  EXPECT_EQ(unsignedToInteger(65535), -1);
  EXPECT_EQ(unsignedToInteger(32767), 32767);
  EXPECT_EQ(unsignedToInteger(32768), -32768);
  EXPECT_EQ(unsignedToLong(4294967295.0), -1);
  EXPECT_EQ(unsignedToLong(2147483647.0), 2147483647);
  EXPECT_EQ(unsignedToLong(2147483648.0), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(unsignedToByte(255), -1);
  EXPECT_EQ(unsignedToByte(127), 127);
  EXPECT_EQ(unsignedToByte(0), 0);
  // Wrapping each lambda in std::function gives the braced list one element type. Each call is
  // outside 0 … 2ⁿ − 1 and must throw Overflow.
  for (auto bad : {std::function<void()>([] { unsignedToLong(4294967296.0); }),
                   std::function<void()>([] { unsignedToLong(-1); }),
                   std::function<void()>([] { unsignedToInteger(65536); }),
                   std::function<void()>([] { unsignedToInteger(-1); }),
                   std::function<void()>([] { unsignedToByte(256); })}) {
    try {
      bad();
      ADD_FAILURE() << "no overflow";
    } catch (const AppError& e) {
      EXPECT_EQ(e.code(), AppErrorCode::Overflow);
      EXPECT_EQ(e.description(), "Overflow");
    }
  }
}

}  // namespace
