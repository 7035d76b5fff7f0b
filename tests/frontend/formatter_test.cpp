// The displayed metadata values, from TIFF and JPEG files the tests write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/metadata/exif_formatter.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

using namespace metafix;

namespace {

struct Case {
  const char* name;
  std::vector<Entry> exif;
  const char* shutter;
  const char* aperture;
  const char* focal;
};

class FormatterCases : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(FormatterCases, ValuesAsTheListShowsThem) {
  const Case& c = std::get<0>(GetParam());
  bool littleEndian = std::get<1>(GetParam());
  // The first IFD carries tag 34665, the Exif IFD pointer, given 1 so that the second addIfd,
  // holding the case's entries, is read as the Exif IFD.
  TiffBuilder b(littleEndian);
  b.addIfd({ascii(271, "Maker"), pointer(34665, 1)});
  b.addIfd(c.exif);
  b.setNext(0, -1);
  testsupport::TempDir dir;
  // The same metadata inside a JPEG's Exif segment and as a TIFF file.
  for (const std::string& bytes : {jpegFile(exifApp1(b.build())), b.build()}) {
    testsupport::writeFile(dir.file("img"), bytes);
    ExifFormatter f;
    // ASSERT ends the test when the read fails, so the three string checks never run against a
    // formatter that read nothing.
    ASSERT_TRUE(f.readFile(dir.file("img")));
    EXPECT_EQ(f.getShutterSpeed(), c.shutter) << c.name;
    EXPECT_EQ(f.getAperture(), c.aperture) << c.name;
    EXPECT_EQ(f.getFocalLength(), c.focal) << c.name;
  }
}

// Combine pairs each of the 11 cases with both byte orders, giving 22 tests. The APEX cases follow
// the Exif rules: exposure is 2^-Tv and the f-number is 2^(Av/2). So Tv = 6.97 gives about
// 1/125.4, shown "1/125". Av = 5 gives 2^2.5 = 5.657, shown "5.7". Tv = -1.5 gives 2^1.5, printed
// at full precision. When ExposureTime (33434) is present it is used instead of Tv. A zero
// exposure time, and a Tv whose power of two underflows, leave the column empty.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatterCases,
    ::testing::Combine(
        ::testing::Values(
            Case{"third", {rational(33434, 1, 3), rational(33437, 56, 10), rational(37386, 50, 1)}, "1/3", "5.6", "50"},
            Case{"fast", {rational(33434, 1, 8000), rational(33437, 8, 1), rational(37386, 74, 10)}, "1/8000", "8", "7.4"},
            Case{"250", {rational(33434, 1, 250)}, "1/250", "", ""},
            Case{"0.6 s", {rational(33434, 6, 10)}, "0.6", "", ""},
            Case{"2 s", {rational(33434, 2, 1)}, "2", "", ""},
            Case{"apex shutter", {srational(37377, 697, 100), rational(37378, 4, 1)}, "1/125", "4", ""},
            Case{"apex 0", {srational(37377, 0, 1), rational(37378, 5, 1)}, "1", "5.7", ""},
            Case{"apex -1.5", {srational(37377, -3, 2)}, "2.82842712474619", "", ""},
            Case{"exposure time wins", {rational(33434, 1, 60), srational(37377, 697, 100)}, "1/60", "", ""},
            Case{"zero exposure", {rational(33434, 0, 1)}, "", "", ""},
            Case{"huge apex", {srational(37377, 100000, 1)}, "", "", ""}),
        ::testing::Bool()),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in test names, so every other character
      // becomes '_'. For example, "apex -1.5" with little-endian becomes "apex__1_5_II".
      std::string n = std::get<0>(info.param).name;
      // The cast to unsigned char is there because passing a negative char to isalnum is undefined
      // behaviour.
      for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n + (std::get<1>(info.param) ? "_II" : "_MM");
    });

TEST(ExifFormatter, DateIsDateTimeOriginalWithoutItsNul) {
  TiffBuilder b;
  b.addIfd({ascii(306, "2020:01:01 00:00:00"), pointer(34665, 1)});
  b.addIfd({ascii(36867, "2024:05:01 10:30:00"), ascii(36868, "2024:05:01 10:30:01")});
  b.setNext(0, -1);
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("a.tif"), b.build());
  ExifFormatter f;
  ASSERT_TRUE(f.readFile(dir.file("a.tif")));
  // The Exif DateTimeOriginal (36867) is shown, not IFD0's DateTime (306) or DateTimeDigitized
  // (36868). It is 19 characters, without the NUL that getFormattedValueForTag keeps.
  EXPECT_EQ(f.getDate(), "2024:05:01 10:30:00");
}

TEST(ExifFormatter, JpegWithoutExifGivesEmptyColumns) {
  testsupport::TempDir dir;
  // The length 7 is given explicitly because the literal has embedded NUL bytes that would
  // otherwise end the string after "JFIF".
  testsupport::writeFile(dir.file("plain.jpg"), jpegFile(segment(0xE0, std::string("JFIF\0\1\1", 7))));
  ExifFormatter f;
  // A JPEG with only a JFIF APP0 segment fails to read, yet every getter still answers, with "" or
  // 0.
  EXPECT_FALSE(f.readFile(dir.file("plain.jpg")));
  EXPECT_EQ(f.getAperture(), "");
  EXPECT_EQ(f.getShutterSpeed(), "");
  EXPECT_EQ(f.getFocalLength(), "");
  EXPECT_EQ(f.getDate(), "");
  EXPECT_EQ(f.getWidth(), 0);
}

TEST(ExifFormatter, TiffSizeAndOffsets) {
  testsupport::TempDir dir;
  TiffBuilder placed(false);
  // ImageWidth is stored as SHORT and ImageLength as LONG, so both integer types must be read. The
  // offsets are position times resolution: x = 2 × 150 = 300 and y = 1/3 × 150 = 50.
  placed.addIfd({shorts(256, {640}), longs(257, {480}), rational(282, 150, 1), rational(283, 150, 1),
                 rational(286, 2, 1), rational(287, 1, 3)});
  testsupport::writeFile(dir.file("placed.tif"), placed.build());
  ExifFormatter f;
  ASSERT_TRUE(f.readFile(dir.file("placed.tif")));
  EXPECT_EQ(f.getWidth(), 640);
  EXPECT_EQ(f.getHeight(), 480);
  int32_t x = -1, y = -1;
  EXPECT_TRUE(f.getOffsets(x, y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 50);

  TiffBuilder bare;
  bare.addIfd({longs(257, {10})});
  testsupport::writeFile(dir.file("bare.tif"), bare.build());
  ExifFormatter g;
  ASSERT_TRUE(g.readFile(dir.file("bare.tif")));
  EXPECT_EQ(g.getWidth(), 0);  // missing ImageWidth
  EXPECT_EQ(g.getHeight(), 10);
  // With no position or resolution tags, getOffsets still succeeds and writes 0 to both.
  EXPECT_TRUE(g.getOffsets(x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(ExifFormatter, OffsetsThatDoNotFitLeaveTheValuesUntouched) {
  testsupport::TempDir dir;
  TiffBuilder b;
  // A resolution of 4000000000 times a position of 4000000000 cannot be held in int32_t.
  b.addIfd({rational(282, 4000000000u, 1), rational(286, 4000000000u, 1)});
  testsupport::writeFile(dir.file("far.tif"), b.build());
  ExifFormatter f;
  ASSERT_TRUE(f.readFile(dir.file("far.tif")));
  // 7 and 8 are sentinels that show whether getOffsets wrote to its arguments on failure.
  int32_t x = 7, y = 8;
  EXPECT_FALSE(f.getOffsets(x, y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

TEST(ExifFormatter, LookupByTagFindsTheFirstOfDuplicates) {
  TiffBuilder b;
  b.addIfd({rational(37386, 35, 1), rational(37386, 85, 1)});
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("d.tif"), b.build());
  ExifFormatter f;
  ASSERT_TRUE(f.readFile(dir.file("d.tif")));
  // With two FocalLength entries, an entry is stored under the key "37386:1", while the displayed
  // value comes from the first entry, 35.
  ASSERT_NE(f.IFDEntries.find("37386:1"), nullptr);
  EXPECT_EQ(f.getFocalLength(), "35");
}

TEST(ExifFormatter, RawProxyFillsMissingExifWhenEnabled) {
  testsupport::TempDir dir;
  TiffBuilder jpegTiff;
  jpegTiff.addIfd({ascii(271, "Converter")});
  testsupport::writeFile(dir.file("shot.jpg"), jpegFile(exifApp1(jpegTiff.build())));
  TiffBuilder raw;
  raw.addIfd({ascii(271, "Camera"), pointer(34665, 1)});
  raw.addIfd({rational(33434, 1, 30), rational(33437, 4, 1)});
  raw.setNext(0, -1);
  testsupport::writeFile(dir.file("shot.dng"), raw.build());

  ExifFormatter off;
  ASSERT_TRUE(off.readFile(dir.file("shot.jpg")));
  EXPECT_EQ(off.getShutterSpeed(), "");

  ExifFormatter on;
  // Only with this flag set does the formatter take missing Exif values from the raw file beside
  // the JPEG, the one with the same stem and a .dng extension.
  on.extractEXIFFromRaw = 1;
  ASSERT_TRUE(on.readFile(dir.file("shot.jpg")));
  EXPECT_EQ(on.getShutterSpeed(), "1/30");
  EXPECT_EQ(on.getAperture(), "4");
  // Entries the JPEG already has keep their own values. ASCII values come back with their
  // terminating NUL, hence the explicit length of 10.
  EXPECT_EQ(on.getFormattedValueForTag(271), std::string("Converter\0", 10));  // own entries win
  EXPECT_EQ(ExifFormatter::getLikelyRawFileLocation(dir.file("shot.jpg")), dir.file("shot.dng"));
  // When no raw file with that stem exists, the location is empty.
  EXPECT_EQ(ExifFormatter::getLikelyRawFileLocation(dir.file("other.jpg")), "");
}

TEST(ExifFormatter, UsefulTagRanges) {
  // The useful values lie at the ends of the spans 36864–36868, 37377–37386 and 41486–41488. The
  // false cases include the value just past each upper end and just below the second and third
  // lower ends.
  struct { int32_t tag; bool useful; } cases[] = {
      {36864, true}, {36868, true}, {37377, true}, {37386, true}, {41486, true}, {41488, true},
      {271, false}, {36869, false}, {37376, false}, {37387, false}, {41485, false}, {41489, false}};
  for (const auto& c : cases) {
    ExifEntryCollection entries;
    ExifEntry e;
    e.tagNumber = c.tag;
    entries.add("x", e);
    EXPECT_EQ(ExifFormatter::containsUsefulEXIFTags(entries), c.useful) << c.tag;
  }
}

}  // namespace
