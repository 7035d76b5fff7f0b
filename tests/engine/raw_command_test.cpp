// The converter's argument vectors and the parsing of its identification
// output: pure functions, no converter is run here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/raw_input.h"

#include "tests/engine/image_test_support.h"

using Words = std::vector<std::string>;

TEST(RawCommand, DefaultConversionAtExposureZero) {
  // -c sends the converted image to standard output, -T makes it a TIFF, -H 2 -w are the default
  // options, and the file name comes last.
  EXPECT_EQ(rawConversionCommand("dcraw", "", 0.0f, "", "/p/a.cr2"),
            (Words{"dcraw", "-c", "-T", "-H", "2", "-w", "-b", "1.00", "/p/a.cr2"}));
}

TEST(RawCommand, BrightnessIsTwoToTheExposureWithTwoDecimals) {
  struct Case {
    float exposure;
    const char* brightness;
  };
  // Brightness is 2 to the power of the exposure, printed with two decimals: 0.5 gives 1.4142...,
  // printed "1.41".
  for (Case c : {Case{-1.0f, "0.50"}, Case{2.0f, "4.00"}, Case{1.0f, "2.00"}, Case{-2.0f, "0.25"},
                 Case{0.5f, "1.41"}}) {
    Words argv = rawConversionCommand("dcraw", "", c.exposure, "", "a.nef");
    ASSERT_GE(argv.size(), 3u);
    // -b and its value are always third and second from the end, just before the file name.
    EXPECT_EQ(argv[argv.size() - 3], "-b");
    EXPECT_EQ(argv[argv.size() - 2], c.brightness) << c.exposure;
  }
}

TEST(RawCommand, RawOptionsReplaceTheDefaultsAsAWhole) {
  // Any non-blank options replace the defaults -H 2 -w as a whole; -T always comes first, and
  // blank-only text falls back to the defaults.
  EXPECT_EQ(rawConversionOptions("-q 3 -w"), (Words{"-T", "-q", "3", "-w"}));
  EXPECT_EQ(rawConversionOptions(""), (Words{"-T", "-H", "2", "-w"}));
  // The front end sends its text with a leading blank.
  EXPECT_EQ(rawConversionOptions(" -H 2 -q 3 -w -h"),
            (Words{"-T", "-H", "2", "-q", "3", "-w", "-h"}));
  EXPECT_EQ(rawConversionOptions("   "), (Words{"-T", "-H", "2", "-w"}));
}

TEST(RawCommand, ExtraWordsFollowTheBrightness) {
  // Order: program, -c, options, -b value, extra words, file name.
  EXPECT_EQ(rawConversionCommand("/opt/dcraw", "-q 0", -1.0f, "-o 1", "x.dng"),
            (Words{"/opt/dcraw", "-c", "-T", "-q", "0", "-b", "0.50", "-o", "1", "x.dng"}));
}

// Each name is one argument, however it is spelled; nothing in it is
// ever read by a shell.
TEST(RawCommand, FileNamesStayOneArgument) {
  const std::string hostile = "a\"; rm -rf ~; \".cr2";
  // The name, shell syntax included, stays one final argument.
  Words argv = rawConversionCommand("dcraw", "", 0.0f, "", hostile);
  EXPECT_EQ(argv.back(), hostile);
  // Identification runs the converter with -i -v and the name as one argument.
  EXPECT_EQ(rawIdentifyCommand("dcraw", hostile), (Words{"dcraw", "-i", "-v", hostile}));
  EXPECT_EQ(rawIdentifyCommand("my dcraw", "with space.nef"),
            (Words{"my dcraw", "-i", "-v", "with space.nef"}));
}

// The converter would read a leading '-' or '+' as an option.
TEST(RawCommand, NamesThatLookLikeOptionsAreMadeRelativePaths) {
  // Only names starting with '-' or '+' get "./" in front; an absolute path starts with '/' and is
  // kept.
  EXPECT_EQ(rawIdentifyCommand("dcraw", "-h.nef").back(), "./-h.nef");
  EXPECT_EQ(rawConversionCommand("dcraw", "", 0.0f, "", "+x.nef").back(), "./+x.nef");
  EXPECT_EQ(rawIdentifyCommand("dcraw", "/abs/-h.nef").back(), "/abs/-h.nef");
}

TEST(RawCommand, OptionWordsSplitAtBlanks) {
  // Words are split at spaces and tabs, and empty text gives no words.
  EXPECT_EQ(splitOptionWords("  -a\t-b  c "), (Words{"-a", "-b", "c"}));
  EXPECT_TRUE(splitOptionWords("").empty());
}

TEST(RawCommand, HalfSizeAndSixteenBitOptions) {
  // -h means half size, and -4 or -6 means 16 bits; whole words are compared, so the 4 in "-H 4"
  // is not taken as -4.
  EXPECT_TRUE(rawOptionsHalfSize(" -H 2 -q 3 -w -h"));
  EXPECT_FALSE(rawOptionsHalfSize("-H 2 -w"));
  EXPECT_FALSE(rawOptionsHalfSize(""));
  EXPECT_TRUE(rawOptionsSixteenBit("-w -4"));
  EXPECT_TRUE(rawOptionsSixteenBit("-6 -w"));
  EXPECT_FALSE(rawOptionsSixteenBit("-H 4 -w"));
}

TEST(RawCommand, ConverterPathDefaultsToDcraw) {
  // An empty converter path falls back to "dcraw".
  EXPECT_EQ(rawConverterPath(RawSettings{}), "dcraw");
  EXPECT_EQ(rawConverterPath(RawSettings{"", ""}), "dcraw");
  EXPECT_EQ(rawConverterPath(RawSettings{"/usr/local/bin/dcraw", ""}), "/usr/local/bin/dcraw");
}

TEST(RawOutputSize, LinesOfTheIdentification) {
  struct Case {
    const char* line;
    bool matches;
    int width, height;
  };
  // "x" is accepted with or without blanks; other labels, a missing size, a zero size and words in
  // place of the size are rejected.
  const Case cases[] = {
      {"Output size: 3906 x 2602", true, 3906, 2602},
      {"Output size:   64 x 48", true, 64, 48},
      {"Output size: 3906x2602", true, 3906, 2602},
      {"Image size:  3906 x 2602", false, 0, 0},
      {"Full size:   3950 x 2622", false, 0, 0},
      {"Output size: ", false, 0, 0},
      {"Output size: 0 x 0", false, 0, 0},
      {"Output size: wide", false, 0, 0},
      {"Filename: Output size: 1 x 2.nef", true, 1, 2},  // taken after the last ':'
  };
  for (const Case& c : cases) {
    // Both start at -1; they are checked only when the line matches.
    int width = -1, height = -1;
    EXPECT_EQ(parseOutputSizeLine(c.line, width, height), c.matches) << c.line;
    if (c.matches) {
      EXPECT_EQ(width, c.width) << c.line;
      EXPECT_EQ(height, c.height) << c.line;
    }
  }
}
