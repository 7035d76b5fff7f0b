// Input format detection: names decide raw versus not-raw, content decides
// JPEG versus TIFF, and the order of the tests in getImageInfo.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/image_format.h"
#include "engine/io/jpeg_io.h"
#include "engine/io/tiff_io.h"

#include "tests/engine/dng_fixture.h"
#include "tests/engine/format_test_helpers.h"
#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Expected results of the two extension checks for one name; a name with neither flag set is
// expected to count as raw.
struct NameCase {
  const char* name;
  bool jpeg;
  bool tiff;
};

// An extension counts only in all-lowercase or all-uppercase spelling ("a.Jpg" and "a.Tiff" match
// nothing). It counts anywhere in the path, not just at the end: "x.jpg.cr2" is JPEG, "a.jpeg.tif"
// is both, "/d.tif/a.nef" is TIFF through its folder, and "a.jpgx" is JPEG.
const NameCase kNames[] = {
    {"a.jpg", true, false},     {"a.jpeg", true, false},    {"a.JPG", true, false},
    {"a.JPEG", true, false},    {"a.tif", false, true},     {"a.tiff", false, true},
    {"a.TIF", false, true},     {"a.TIFF", false, true},    {"a.Jpg", false, false},
    {"a.Tif", false, false},    {"a.cr2", false, false},    {"a", false, false},
    {"x.jpg.cr2", true, false}, {"a.jpeg.tif", true, true}, {"/d.tif/a.nef", false, true},
    {"a.jpgx", true, false},    {"a.Tiff", false, false},   {"A.JpEg", false, false},
};

// Red rises with x and green with y, both reaching 255 on the last column or row; blue stays at
// 128. For a width of 20, x = 10 gives 2550 / 19 = 134. Width and height are divisors minus one,
// so both must be at least 2.
std::vector<uint8_t> gradientRgb(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
      p[2] = 128;
    }
  return pixels;
}

// Used only on inputs whose read is expected to stop at the format check, so 64 bytes is never a
// full image.
void readInto64Bytes(const std::string& path) {
  std::vector<uint8_t> buffer(64);
  readImage(path, buffer.data());
}

// The gradient is written as 8-bit, three-sample data. `place` is stored as the file's placement,
// which getImageInfo later reports as the origin.
void writeTestTiff(const std::string& path, int width, int height, const Region& place) {
  std::vector<uint8_t> pixels = gradientRgb(width, height);
  writeTiffImage(path, pixels.data(), width, height, 3, 3, 0, 0, 0, &place, TiffWriteSettings{});
}

}  // namespace

TEST(FormatNames, ExtensionsMatchAnywhereAndOnlyInTheFourSpellings) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasJpegExtension(c.name), c.jpeg);
    EXPECT_EQ(hasTiffExtension(c.name), c.tiff);
    // Raw is exactly the case of matching neither extension.
    EXPECT_EQ(isRawName(c.name), !c.jpeg && !c.tiff);
  }
}

TEST(FormatSignature, TiffInBothByteOrdersIsRecognised) {
  TempDir dir;
  struct Case {
    std::string bytes;
    bool tiff;
  };
  // Only "II" followed by 2A 00 and "MM" followed by 00 2A pass, which is 42 in each byte order.
  // Mixed markers, 42 in the wrong order for the marker, a JPEG start and BigTIFF's 43 are all
  // refused.
  const Case cases[] = {
      {std::string("II\x2A\x00", 4), true},      {std::string("MM\x00\x2A", 4), true},
      {std::string("IM\x2A\x00", 4), false},     {std::string("II\x00\x2A", 4), false},
      {std::string("MM\x2A\x00", 4), false},     {std::string("\xFF\xD8\xFF\xE0", 4), false},
      {std::string("II\x2B\x00rest", 8), false},  // BigTIFF is not the engine's TIFF
  };
  for (const Case& c : cases) {
    // One file name is rewritten for every case, so each check sees only that case's bytes.
    writeFile(dir.file("sig.tif"), c.bytes);
    EXPECT_EQ(isTiffFile(dir.file("sig.tif")), c.tiff) << testing::PrintToString(c.bytes);
  }
}

TEST(FormatSignature, JpegStartsWithFfD8) {
  TempDir dir;
  // The two-byte FF D8 start is enough to count as JPEG; the same bytes reversed are not.
  writeFile(dir.file("a.jpg"), std::string("\xFF\xD8", 2));
  EXPECT_TRUE(isJpegFile(dir.file("a.jpg")));
  writeFile(dir.file("b.jpg"), std::string("\xD8\xFF", 2));
  EXPECT_FALSE(isJpegFile(dir.file("b.jpg")));
}

TEST(FormatInfo, ShortFileEndsTheRunThroughTheShortRead) {
  TempDir dir;
  // Three bytes are one short of the four-byte signature, so the run ends on the failed read
  // before any format decision.
  writeFile(dir.file("short.tif"), "II*");
  EXPECT_ENGINE_ERROR(imageInfo(dir.file("short.tif")), 1, "Fatal Error: Cannot read from file");
}

TEST(FormatInfo, UnknownSignaturesAreRefused) {
  TempDir dir;
  // Eight bytes are enough for the header read, so the signature check is what refuses these.
  // imageInfo and readImage fail with the same message.
  for (const std::string& bytes :
       {std::string("IM\x2A\x00xxxx", 8), std::string("II\x00\x2Axxxx", 8)}) {
    writeFile(dir.file("odd.tif"), bytes);
    EXPECT_ENGINE_ERROR(imageInfo(dir.file("odd.tif")), 1, "Fatal Error: Unknown image file format");
    EXPECT_ENGINE_ERROR(readInto64Bytes(dir.file("odd.tif")), 1,
                       "Fatal Error: Unknown image file format");
  }
}

TEST(FormatInfo, TiffNamedJpgIsReadAsTiffWithItsPlacement) {
  TempDir dir;
  const std::string path = dir.file("really_a_tiff.jpg");
  // The name would choose JPEG, but the content is TIFF, so it is read as TIFF with its 300,75
  // placement kept.
  writeTestTiff(path, 20, 10, Region{300, 75, 20, 10});
  EXPECT_EQ(describeInfo(imageInfo(path)), "300,75 20x10 layout 3 bits 8");
  std::vector<uint8_t> pixels(20 * 10 * 3);
  readImage(path, pixels.data());
  // TIFF is lossless, so the read-back must equal the written gradient exactly.
  EXPECT_EQ(pixels, gradientRgb(20, 10));
}

TEST(FormatInfo, JpegDataNamedJpegTifIsReadAsJpeg) {
  TempDir dir;
  const std::string path = dir.file("photo.jpeg.tif");
  std::vector<uint8_t> rgb = gradientRgb(17, 9);
  ASSERT_EQ(writeJpeg(path, rgb.data(), 17, 9, 95, 0), 0);
  // JPEG data carries no placement, so the origin is 0,0.
  EXPECT_EQ(describeInfo(imageInfo(path)), "0,0 17x9 layout 3 bits 8");
  std::vector<uint8_t> pixels(17 * 9 * 3, 0);
  readImage(path, pixels.data());
  // (8 * 17 + 16) * 3 addresses x = 16, y = 8, the last pixel, where the gradient gives 16 * 255 /
  // 16 = 255 red and 8 * 255 / 8 = 255 green. The tolerance of 12 absorbs JPEG loss.
  EXPECT_NEAR(pixels[(8 * 17 + 16) * 3 + 0], 255, 12);  // bottom right: red full
  EXPECT_NEAR(pixels[(8 * 17 + 16) * 3 + 1], 255, 12);  // and green full
}

// A TIFF-extension spelled in mixed case is not a TIFF name, so the file
// goes to the raw converter even when it holds TIFF data.
TEST(FormatInfo, MixedCaseTifGoesToTheRawConverter) {
  TempDir dir;
  const std::string path = dir.file("camera.Tif");
  ASSERT_TRUE(dngfixture::writeTestDng(path, {.width = 40, .height = 30}));
  // The converter is asked for 8-bit RGB.
  EXPECT_EQ(describeInfo(imageInfo(path, RawSettings{"dcraw", ""})), "0,0 40x30 layout 3 bits 8");
}

TEST(FormatInfo, MixedCaseTifEndsAtTheRawProbeWithoutAConverter) {
  TempDir dir;
  const std::string path = dir.file("plain.Tif");
  // The file holds valid TIFF data, yet the mixed-case name sends it to the raw probe. With a
  // converter path that does not exist, the probe fails, so the name is decided before the
  // content.
  writeTestTiff(path, 4, 4, Region{0, 0, 4, 4});
  const RawSettings missing{dir.file("no-such-converter"), ""};
  EXPECT_ENGINE_ERROR(imageInfo(path, missing), 1, "Fatal Error: Cannot determine RAW file dimensions");
}

TEST(FormatInfo, MissingInputIsReportedByName) {
  TempDir dir;
  // Nothing is written, so opening fails. The pattern expects the file name in the message that
  // comes before the fatal line.
  const std::string path = dir.file("gone.jpg");
  EXPECT_ENGINE_ERROR(imageInfo(path), 1,
                     "Cannot open file: .*gone\\.jpg.*Fatal Error: Cannot open file");
}

TEST(FormatReport, ReportErrorIsOneOutputLine) {
  std::string out = capturedStdout([] { reportError("Cannot open %s", "x.jpg"); });
  EXPECT_EQ(out, "Cannot open x.jpg\n");
  std::string longText(3000, 'a');
  // 3000 characters come out as 1023 plus the newline, so a longer message is cut at that length.
  out = capturedStdout([&] { reportError("%s", longText.c_str()); });
  EXPECT_EQ(out, std::string(1023, 'a') + "\n");
}
