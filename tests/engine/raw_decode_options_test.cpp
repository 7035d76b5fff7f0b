// The raw converter's option words as the built-in decoder reads them:
// every option of the table with the setting it gives, and the words it
// warns about.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/io/raw_decode_options.h"
#include "engine/io/raw_input.h"

namespace {

// One option's words and a check of the parameters they produce.
struct OptionCase {
  const char* words;
  std::function<void(const RawDecodeParams&)> check;
};

// Each honoured option needs an entry here; the coverage test below compares this table with
// rawOptionRules by first word.
const OptionCase kOptionCases[] = {
    {"-w", [](const RawDecodeParams& p) { EXPECT_TRUE(p.cameraWhiteBalance); }},
    {"-a", [](const RawDecodeParams& p) { EXPECT_TRUE(p.autoWhiteBalance); }},
    {"-A 10 20 30 40",
     [](const RawDecodeParams& p) {
       // The four values of -A are kept in the order given.
       EXPECT_EQ(p.greybox, (std::array<unsigned, 4>{10, 20, 30, 40}));
     }},
    {"-r 2 1 1.5 1", [](const RawDecodeParams& p) {
       EXPECT_EQ(p.userMul, (std::array<float, 4>{2, 1, 1.5f, 1}));
     }},
    {"+M", [](const RawDecodeParams& p) { EXPECT_EQ(p.cameraMatrix, 3); }},
    {"-M", [](const RawDecodeParams& p) { EXPECT_EQ(p.cameraMatrix, 0); }},
    // The lens scale factors are kept as their reciprocals, as dcraw keeps them.
    {"-C 1.0005 0.999",
     [](const RawDecodeParams& p) {
       // 1 / 1.0005 is about 0.9995 and 1 / 0.999 about 1.001.
       EXPECT_DOUBLE_EQ(*p.aberRed, 1 / 1.0005);
       EXPECT_DOUBLE_EQ(*p.aberBlue, 1 / 0.999);
     }},
    {"-n 100", [](const RawDecodeParams& p) { EXPECT_FLOAT_EQ(*p.noiseThreshold, 100); }},
    {"-H 5", [](const RawDecodeParams& p) { EXPECT_EQ(p.highlight, 5); }},
    {"-t 6", [](const RawDecodeParams& p) { EXPECT_EQ(p.userFlip, 6); }},
    {"-o 0", [](const RawDecodeParams& p) { EXPECT_EQ(p.outputColor, 0); }},
    {"-k 512", [](const RawDecodeParams& p) { EXPECT_EQ(p.userBlack, 512); }},
    {"-S 4000", [](const RawDecodeParams& p) { EXPECT_EQ(p.userSaturation, 4000); }},
    {"-s 1", [](const RawDecodeParams& p) { EXPECT_EQ(p.shotSelect, 1u); }},
    {"-q 0", [](const RawDecodeParams& p) { EXPECT_EQ(p.quality, 0); }},
    {"-h", [](const RawDecodeParams& p) { EXPECT_TRUE(p.halfSize); }},
    {"-f", [](const RawDecodeParams& p) { EXPECT_TRUE(p.fourColorRgb); }},
    {"-m 3", [](const RawDecodeParams& p) { EXPECT_EQ(p.medianPasses, 3); }},
    {"-b 0.50", [](const RawDecodeParams& p) { EXPECT_FLOAT_EQ(*p.bright, 0.5f); }},
    {"-W", [](const RawDecodeParams& p) { EXPECT_TRUE(p.noAutoBright); }},
    {"-g 2.4 12.92",
     [](const RawDecodeParams& p) {
       // The gamma power is kept as its reciprocal (1 / 2.4), the slope as written.
       EXPECT_DOUBLE_EQ(*p.gammaPower, 1 / 2.4);
       EXPECT_DOUBLE_EQ(*p.gammaSlope, 12.92);
     }},
    {"-j", [](const RawDecodeParams& p) { EXPECT_TRUE(p.noFujiRotate); }},
    {"-6",
     [](const RawDecodeParams& p) {
       // -6 sets 16 bits alone, leaving brightness and gamma untouched, unlike -4.
       EXPECT_EQ(p.outputBps, 16);
       EXPECT_FALSE(p.noAutoBright);
       EXPECT_FALSE(p.gammaPower.has_value());
     }},
    // 16-bit linear is -6 -W -g 1 1.
    {"-4",
     [](const RawDecodeParams& p) {
       EXPECT_EQ(p.outputBps, 16);
       EXPECT_TRUE(p.noAutoBright);
       EXPECT_DOUBLE_EQ(*p.gammaPower, 1.0);
       EXPECT_DOUBLE_EQ(*p.gammaSlope, 1.0);
     }},
    // Output-format words set nothing.
    {"-T", [](const RawDecodeParams& p) { EXPECT_FALSE(p.outputBps.has_value()); }},
    {"-c", [](const RawDecodeParams& p) { EXPECT_FALSE(p.outputBps.has_value()); }},
};

// Options dcraw has and the decoder recognises but cannot honour.
const char* const kUnhonoured[] = {"-d", "-D", "-p x.icc", "-P dead.txt", "-K dark.pgm",
                                   "-v", "-e", "-E", "-i", "-I", "-z"};

// When there is no blank, find gives npos and substr keeps the whole string.
std::string firstWord(const std::string& words) { return words.substr(0, words.find(' ')); }

// Warnings are appended to the caller's vector, not cleared first.
RawDecodeParams read(const std::string& text, std::vector<std::string>& warnings) {
  RawDecodeParams params;
  readRawDecodeOptions(splitOptionWords(text), params, warnings);
  return params;
}

}  // namespace

TEST(RawDecodeOptions, EveryOptionOfTheTableGivesItsSetting) {
  for (const OptionCase& c : kOptionCases) {
    SCOPED_TRACE(c.words);
    std::vector<std::string> warnings;
    c.check(read(c.words, warnings));
    // gtest streams the message only when the check fails, so front() is called only on a vector
    // that is not empty.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
  }
}

TEST(RawDecodeOptions, TheTableHasNoOptionWithoutACase) {
  std::set<std::string> covered;
  for (const OptionCase& c : kOptionCases) covered.insert(firstWord(c.words));
  std::set<std::string> unhonoured;
  for (const char* words : kUnhonoured) unhonoured.insert(firstWord(words));
  for (const RawOptionRule& rule : rawOptionRules()) {
    SCOPED_TRACE(rule.option);
    // An honoured rule must have a case in the table, and an unhonoured one must be listed in
    // kUnhonoured and nowhere else.
    EXPECT_EQ(covered.count(rule.option) == 1, rule.honoured);
    EXPECT_EQ(unhonoured.count(rule.option) == 1, !rule.honoured);
  }
}

TEST(RawDecodeOptions, WhatCannotBeHonouredIsWarnedAboutAndSkipped) {
  for (const char* words : kUnhonoured) {
    SCOPED_TRACE(words);
    std::vector<std::string> warnings;
    // The words after a skipped option are still read, its values are not.
    const RawDecodeParams p = read(std::string(words) + " -H 3", warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Warning: the built-in raw decoder cannot honour the option " +
                               firstWord(words) + " and ignores it");
    EXPECT_EQ(p.highlight, 3);
  }
}

TEST(RawDecodeOptions, UnknownWordsAndBadValuesAreWarnedAbout) {
  struct Case {
    const char* words;
    const char* warning;
  };
  // Cases cover an unknown option, a bare file name, missing values, words that are not numbers,
  // trailing letters and values out of range (a zero scale, a negative threshold, nan, 1e300, a
  // word where a number is needed).
  const Case cases[] = {
      {"-Y", "Warning: the built-in raw decoder does not know the option -Y and ignores it"},
      {"shot.cr2", "Warning: the built-in raw decoder does not know the option shot.cr2 and ignores it"},
      {"-H", "Warning: the raw option -H lacks its values and is ignored"},
      {"-C 1.001", "Warning: the raw option -C lacks its values and is ignored"},
      {"-H two", "Warning: the raw option -H two has values the built-in raw decoder cannot use and is ignored"},
      {"-q 3x", "Warning: the raw option -q 3x has values the built-in raw decoder cannot use and is ignored"},
      {"-C 0 1", "Warning: the raw option -C 0 1 has values the built-in raw decoder cannot use and is ignored"},
      {"-n -5", "Warning: the raw option -n -5 has values the built-in raw decoder cannot use and is ignored"},
      {"-b nan", "Warning: the raw option -b nan has values the built-in raw decoder cannot use and is ignored"},
      {"-q 1e300", "Warning: the raw option -q 1e300 has values the built-in raw decoder cannot use and is ignored"},
      {"-s all", "Warning: the raw option -s all has values the built-in raw decoder cannot use and is ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::vector<std::string> warnings;
    const RawDecodeParams p = read(c.words, warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], c.warning);
    // Each field is used as a truth value, so any value left behind by an ignored option fails the
    // check.
    EXPECT_FALSE(p.highlight || p.quality || p.aberRed || p.noiseThreshold || p.bright || p.shotSelect);
  }
}

TEST(RawDecodeOptions, TheFrontEndsDefaultsReadAsDcrawReadsThem) {
  // A conversion command's words: later words win, as in dcraw.
  std::vector<std::string> warnings;
  // The later -H 1 replaces -H 2; -T sets nothing and raises no warning.
  const RawDecodeParams p = read("-T -H 2 -q 3 -w -h -b 2.00 -H 1", warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(p.highlight, 1);
  EXPECT_EQ(p.quality, 3);
  EXPECT_TRUE(p.cameraWhiteBalance);
  EXPECT_TRUE(p.halfSize);
  EXPECT_FLOAT_EQ(*p.bright, 2.0f);
  EXPECT_FALSE(p.autoWhiteBalance);
}
