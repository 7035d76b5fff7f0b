// JPEG reading and writing, the TIFF-to-JPEG conversion of a result, and
// the fatal paths of damaged or unreadable JPEG files.
#include "engine/io/jpeg_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/image_format.h"
#include "engine/io/tiff_io.h"

#include "tests/engine/format_test_helpers.h"
#include "tests/engine/image_test_support.h"
#include "tests/engine/jpeg_fixture.h"
#include "tests/support/test_support.h"

using testsupport::pathExists;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Smooth ramps (a few levels per pixel), which JPEG keeps well even with
// its halved colour resolution.
std::vector<uint8_t> gradientRgb(int width, int height) {
  // Red climbs 4 per column and green 5 per row, each capped at 255. Blue falls 2 per step of x +
  // y from 200 to a floor of 50. For example, x = 10, y = 5 gives 40, 25, 170.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(std::min(255, x * 4));
      p[1] = static_cast<uint8_t>(std::min(255, y * 5));
      p[2] = static_cast<uint8_t>(200 - std::min(150, (x + y) * 2));
    }
  return pixels;
}

// Only the overlap of the two buffers is compared, so a size mismatch is not itself reported.
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// The sum covers the overlap but is divided by the size of a, so a shorter b lowers the mean
// rather than raising it.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return a.empty() ? 0 : sum / a.size();
}

// The buffer starts zeroed and holds three bytes per pixel. A failed read is recorded but still
// returns the zeros, which then show up as large differences.
std::vector<uint8_t> readBack(const std::string& path, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3, 0);
  EXPECT_EQ(readJpeg(path, pixels.data()), 0);
  return pixels;
}

// True when the JPEG stream has a frame marker of the given kind
// (0xC0 baseline, 0xC2 progressive).
bool hasFrameMarker(const std::string& bytes, unsigned char kind) {
  // Every byte position is tried, and the first 0xFF followed by the kind byte counts as a match.
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) == 0xFF &&
        static_cast<unsigned char>(bytes[i + 1]) == kind)
      return true;
  return false;
}

// Four bytes per pixel leave room for any channel count the reader may produce. Failure is
// observed through the engine's fatal path, so no result is checked here.
void readWhole(const std::string& path, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  readImage(path, pixels.data());
}

// Writes the JPEG under a file size limit, as on a disk that fills up.
void writeWithFileSizeLimit(const std::string& path, const std::vector<uint8_t>& rgb, int side,
                            rlim_t limitBytes) {
  // The limit object lives only for the duration of this write.
  const FileSizeLimit full(limitBytes);
  writeJpeg(path, rgb.data(), side, side, 95, 0);
}

// A photograph-like JPEG of some size, for damage tests.
std::string writeSampleJpeg(const TempDir& dir, const std::string& name) {
  std::vector<uint8_t> rgb = gradientRgb(96, 64);
  // XOR with a small value from 0 to 16 adds fine texture, so the file carries more scan data for
  // the damage tests to hit.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(rgb[i] ^ (i * 37 % 17));
  const std::string path = dir.file(name);
  EXPECT_EQ(writeJpeg(path, rgb.data(), 96, 64, 90, 0), 0);
  return path;
}

}  // namespace

TEST(JpegRoundTrip, BaselineFileReadsBackCloseToTheOriginal) {
  TempDir dir;
  struct Size {
    int width, height;
  };
  // 1 x 1 and sizes that are not multiples of 8 or 16 cover the partial blocks at the right and
  // bottom edges.
  for (Size size : {Size{64, 48}, Size{1, 1}, Size{3, 301}, Size{257, 5}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const std::string path = dir.file("round.jpg");
    std::vector<uint8_t> rgb = gradientRgb(size.width, size.height);
    ASSERT_EQ(writeJpeg(path, rgb.data(), size.width, size.height, 98, 0), 0);
    int width = 0, height = 0, components = 0, bits = 0;
    ASSERT_EQ(probeJpeg(path, width, height, components, bits), 0);
    EXPECT_EQ(width, size.width);
    EXPECT_EQ(height, size.height);
    EXPECT_EQ(components, 3);
    EXPECT_EQ(bits, 8);
    // Steep colour edges of the tiny sizes lose some chroma detail.
    EXPECT_LE(meanDifference(readBack(path, size.width, size.height), rgb), 3.0);
    const std::string bytes = readFile(path);
    // Without the progressive flag the stream must be baseline only: a 0xC0 frame marker and no
    // 0xC2.
    EXPECT_TRUE(hasFrameMarker(bytes, 0xC0));
    EXPECT_FALSE(hasFrameMarker(bytes, 0xC2));
  }
}

TEST(JpegRoundTrip, QualityControlsSizeAndFidelity) {
  TempDir dir;
  std::vector<uint8_t> rgb = gradientRgb(128, 96);
  // The extremes of quality must order both the file size and the worst-case error.
  ASSERT_EQ(writeJpeg(dir.file("low.jpg"), rgb.data(), 128, 96, 10, 0), 0);
  ASSERT_EQ(writeJpeg(dir.file("high.jpg"), rgb.data(), 128, 96, 100, 0), 0);
  EXPECT_LT(readFile(dir.file("low.jpg")).size(), readFile(dir.file("high.jpg")).size());
  EXPECT_GT(maxDifference(readBack(dir.file("low.jpg"), 128, 96), rgb),
            maxDifference(readBack(dir.file("high.jpg"), 128, 96), rgb));
}

TEST(JpegRoundTrip, ProgressiveOnlyWhenAsked) {
  TempDir dir;
  std::vector<uint8_t> rgb = gradientRgb(40, 30);
  // The last argument 1 requests progressive coding, which is seen as a 0xC2 frame marker.
  ASSERT_EQ(writeJpeg(dir.file("p.jpg"), rgb.data(), 40, 30, 90, 1), 0);
  EXPECT_TRUE(hasFrameMarker(readFile(dir.file("p.jpg")), 0xC2));
  EXPECT_LE(maxDifference(readBack(dir.file("p.jpg"), 40, 30), rgb), 16);
}

// A file that cannot be opened is not fatal here: each call prints one line on stdout and returns
// -1. The probe's wording differs from that of the read and the write.
TEST(JpegOpen, MissingFilesAreReportedAndRefused) {
  TempDir dir;
  const std::string missing = dir.file("none.jpg");
  int w = 0, h = 0, c = 0, b = 0;
  std::string out = capturedStdout([&] { EXPECT_EQ(probeJpeg(missing, w, h, c, b), -1); });
  EXPECT_EQ(out, "Cannot open JPEG file: " + missing + "\n");
  uint8_t pixel[3];
  out = capturedStdout([&] { EXPECT_EQ(readJpeg(missing, pixel), -1); });
  EXPECT_EQ(out, "Cannot open " + missing + "\n");
  const std::string unwritable = dir.file("no-folder/out.jpg");
  out = capturedStdout([&] { EXPECT_EQ(writeJpeg(unwritable, pixel, 1, 1, 90, 0), -1); });
  EXPECT_EQ(out, "Cannot open " + unwritable + "\n");
}

// A grey JPEG is read as grey samples, one byte a pixel, as a grey TIFF is.
TEST(JpegGrey, ReportedWithLayoutOneAndReadAsGreySamples) {
  // The buffer is sized for RGB and prefilled with 0xAB, so any byte written past the first width
  // * height shows up. The expected value x * 4 + y peaks at 135 and never wraps, and 12 leaves
  // room for JPEG loss.
  TempDir dir;
  const std::string path = dir.file("grey.jpg");
  ASSERT_TRUE(jpegfixture::writeGreyJpeg(path, 30, 20));
  EXPECT_EQ(describeInfo(imageInfo(path)), "0,0 30x20 layout 1 bits 8");
  std::vector<uint8_t> pixels(30 * 20 * 3, 0xAB);
  std::string out = capturedStdout([&] { EXPECT_EQ(readJpeg(path, pixels.data()), 0); });
  EXPECT_EQ(out, "");
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      EXPECT_NEAR(pixels[static_cast<size_t>(y) * 30 + x], x * 4 + y, 12) << x << "," << y;
  // Nothing beyond the grey samples is written.
  EXPECT_TRUE(std::all_of(pixels.begin() + 30 * 20, pixels.end(), [](uint8_t b) { return b == 0xAB; }));
}

// CMYK is refused by name, at the probe and at the read.
TEST(JpegCmyk, RefusedWithALineThatNamesTheFile) {
  // The probe and the full read must both end the run with exit status 1 and the same line naming
  // the file.
  TempDir dir;
  const std::string path = dir.file("print.jpg");
  ASSERT_TRUE(jpegfixture::writeCmykJpeg(path, 30, 20));
  const std::string line = "Fatal Error: Cannot read " + path + ": a CMYK JPEG file; save it as RGB first";
  EXPECT_ENGINE_ERROR(imageInfo(path), 1, line);
  EXPECT_ENGINE_ERROR(readWhole(path, 30, 20), 1, line);
}

TEST(JpegDamage, TruncatedDataEndsTheRunWithLibjpegsMessage) {
  TempDir dir;
  const std::string path = writeSampleJpeg(dir, "cut.jpg");
  std::string bytes = readFile(path);
  // Half the bytes remain, which still covers the header, so imageInfo succeeds and the fatal
  // error comes from the pixel read.
  writeFile(path, bytes.substr(0, bytes.size() / 2));
  imageInfo(path);  // the header is still whole
  EXPECT_ENGINE_ERROR(readWhole(path, 96, 64), 1,
                     "Fatal Error: Premature end of JPEG file \\(.*cut\\.jpg\\)");
}

TEST(JpegDamage, TruncatedHeaderEndsTheRunAtTheProbe) {
  TempDir dir;
  const std::string path = writeSampleJpeg(dir, "head.jpg");
  // Forty bytes cut into the header itself, so the run already ends at imageInfo.
  writeFile(path, readFile(path).substr(0, 40));
  EXPECT_ENGINE_ERROR(imageInfo(path), 1, "Fatal Error: .*head\\.jpg");
}

TEST(JpegDamage, GarbageAfterTheSignatureEndsTheRun) {
  TempDir dir;
  const std::string path = dir.file("junk.jpg");
  // A start-of-image marker followed only by filler: the signature passes, and the parse fails
  // right after it.
  writeFile(path, std::string("\xFF\xD8", 2) + std::string(500, 'x'));
  EXPECT_ENGINE_ERROR(imageInfo(path), 1, "Fatal Error: ");
}

TEST(JpegDamage, CorruptScanDataEndsTheRun) {
  TempDir dir;
  const std::string path = writeSampleJpeg(dir, "bad.jpg");
  std::string bytes = readFile(path);
  // An unexpected restart marker in the middle of the scan data.
  const size_t middle = bytes.size() * 2 / 3;
  bytes[middle] = '\xFF';
  bytes[middle + 1] = '\xD3';
  writeFile(path, bytes);
  EXPECT_ENGINE_ERROR(readWhole(path, 96, 64), 1, "Fatal Error: Corrupt JPEG data");
}

// A disk that fills up while the JPEG is written: the run ends and no
// partial JPEG is left under the output name.
TEST(JpegWrite, FailedWriteRemovesThePartialFile) {
  TempDir dir;
  const std::string path = dir.file("full.jpg");
  std::vector<uint8_t> rgb(300 * 300 * 3);
  // Bytes from (i * 7919) >> 3 vary quickly and compress poorly, so even quality 95 output passes
  // the 6000-byte limit.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 7919) >> 3);
  EXPECT_ENGINE_ERROR(writeWithFileSizeLimit(path, rgb, 300, 6000), 1, "Fatal Error: .*full\\.jpg");
  EXPECT_FALSE(pathExists(path));
}

TEST(JpegDropAlpha, CompactsRgbaToRgbInPlace) {
  // The second argument is the buffer size in bytes and the third is bits per sample: 12 bytes of
  // RGBA become 9 bytes of RGB at the front. Sixteen bytes of 16-bit RGBA become six samples. What
  // lies after the compacted data is not checked.
  std::vector<uint8_t> bytes{1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128};
  dropAlpha(bytes.data(), bytes.size(), 8);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  std::vector<uint16_t> wide{100, 200, 300, 65535, 400, 500, 600, 0};
  dropAlpha(wide.data(), wide.size() * 2, 16);
  EXPECT_EQ(std::vector<uint16_t>(wide.begin(), wide.begin() + 6),
            (std::vector<uint16_t>{100, 200, 300, 400, 500, 600}));
}

// Tests change the JPEG settings before calling convertInPlace; each test gets a fresh temporary
// directory.
class ConvertToJpeg : public ::testing::Test {
 protected:
  JpegSettings jpeg;
  TempDir dir;

  // Converts a TIFF of the given layout in place and reads the JPEG back.
  std::vector<uint8_t> convertInPlace(const void* pixels, int layout, int width, int height) {
    const std::string path = dir.file("result.jpg");
    Region place{0, 0, width, height};
    writeTiffImage(path, pixels, width, height, layout, layout, 0, 0, 0, &place,
                   TiffWriteSettings{});
    EXPECT_TRUE(isTiffFile(path));
    convertTiffToJpeg(path, path, jpeg);
    EXPECT_TRUE(isJpegFile(path));
    int w = 0, h = 0, c = 0, b = 0;
    EXPECT_EQ(probeJpeg(path, w, h, c, b), 0);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    return readBack(path, width, height);
  }
};

TEST_F(ConvertToJpeg, RgbaResultBecomesAJpegOfTheSameName) {
  const int width = 48, height = 32;
  std::vector<uint8_t> rgb = gradientRgb(width, height);
  std::vector<uint8_t> rgba;
  // Every pixel gets opaque alpha, which the conversion must drop, leaving the original RGB within
  // 10 at quality 100.
  for (size_t i = 0; i < rgb.size(); i += 3)
    rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  jpeg.quality = 100;
  EXPECT_LE(maxDifference(convertInPlace(rgba.data(), 4, width, height), rgb), 10);
}

TEST_F(ConvertToJpeg, QualityComesFromTheJpegQualityOption) {
  std::vector<uint8_t> rgb = gradientRgb(64, 64);
  Region place{0, 0, 64, 64};
  jpeg.quality = 15;
  // TIFFs under .jpg names again, converted in place. Only the quality setting differs between the
  // two files, so it alone must account for the size difference.
  writeTiffImage(dir.file("a.jpg"), rgb.data(), 64, 64, 3, 3, 0, 0, 0, &place,
                 TiffWriteSettings{});
  convertTiffToJpeg(dir.file("a.jpg"), dir.file("a.jpg"), jpeg);
  jpeg.quality = 95;
  writeTiffImage(dir.file("b.jpg"), rgb.data(), 64, 64, 3, 3, 0, 0, 0, &place,
                 TiffWriteSettings{});
  convertTiffToJpeg(dir.file("b.jpg"), dir.file("b.jpg"), jpeg);
  EXPECT_LT(readFile(dir.file("a.jpg")).size(), readFile(dir.file("b.jpg")).size());
}

// 16-bit samples become v / 257, rounded; flat colours survive JPEG
// coding almost exactly, so the scaling itself is visible.
TEST_F(ConvertToJpeg, SixteenBitSamplesAreScaledToEightBits) {
  const int width = 16, height = 16;
  const uint16_t colour[3] = {65535, 128 * 257 + 128, 37 * 257 - 128};  // 255, 128 (rounded up), 37
  std::vector<uint16_t> rgb16, rgba16;
  for (int i = 0; i < width * height; ++i) {
    rgb16.insert(rgb16.end(), colour, colour + 3);
    rgba16.insert(rgba16.end(), colour, colour + 3);
    rgba16.push_back(65535);
  }
  // Each pair is a pointer to the 16-bit samples and its layout, 6 for RGB and 8 for RGBA.
  for (const auto& [pixels, layout] : {std::pair{rgb16.data(), 6}, std::pair{rgba16.data(), 8}}) {
    SCOPED_TRACE(layout);
    jpeg.quality = 100;
    std::vector<uint8_t> back = convertInPlace(pixels, layout, width, height);
    EXPECT_NEAR(back[0], 255, 1);
    EXPECT_NEAR(back[1], 128, 1);
    EXPECT_NEAR(back[2], 37, 1);
    // The last pixel's red is checked as well, so the scaling holds all the way to the end of the
    // buffer.
    EXPECT_NEAR(back[back.size() - 3], 255, 1);
  }
}

TEST_F(ConvertToJpeg, GreyTiffBecomesNeutralRgb) {
  // A flat grey level of 90 must come back as 90 in all three channels of every pixel.
  std::vector<uint8_t> grey(20 * 10, 90);
  jpeg.quality = 100;
  std::vector<uint8_t> back = convertInPlace(grey.data(), 1, 20, 10);
  for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], 90, 1) << i;
}

TEST_F(ConvertToJpeg, SeparateTargetLeavesTheTiffInPlace) {
  std::vector<uint8_t> rgb = gradientRgb(8, 8);
  Region place{0, 0, 8, 8};
  writeTiffImage(dir.file("r.tif"), rgb.data(), 8, 8, 3, 3, 0, 0, 0, &place,
                 TiffWriteSettings{});
  const std::string tiffBytes = readFile(dir.file("r.tif"));
  convertTiffToJpeg(dir.file("r.tif"), dir.file("r.jpg"), jpeg);
  // Converting to a different name must leave the TIFF byte for byte unchanged.
  EXPECT_EQ(readFile(dir.file("r.tif")), tiffBytes);
  EXPECT_TRUE(isJpegFile(dir.file("r.jpg")));
}

TEST_F(ConvertToJpeg, InputThatIsNotTiffIsRefused) {
  const std::string path = writeSampleJpeg(dir, "already.jpg");
  // A JPEG given as the input is refused by content with a fatal error, even though its name is a
  // JPEG name.
  EXPECT_ENGINE_ERROR(convertTiffToJpeg(path, path, jpeg), 1,
                     "Fatal Error: Error converting TIFF to JPEG...input not TIFF format");
}

TEST_F(ConvertToJpeg, OutputThatCannotBeCreatedEndsTheRun) {
  std::vector<uint8_t> rgb = gradientRgb(8, 8);
  Region place{0, 0, 8, 8};
  writeTiffImage(dir.file("r.tif"), rgb.data(), 8, 8, 3, 3, 0, 0, 0, &place,
                 TiffWriteSettings{});
  const std::string target = dir.file("missing-folder/r.jpg");
  // The writer's own Cannot open line comes first, followed by the fatal line from the conversion.
  EXPECT_ENGINE_ERROR(convertTiffToJpeg(dir.file("r.tif"), target, jpeg), 1,
                     "Cannot open .*r\\.jpg\nFatal Error: Cannot create JPEG file");
}

TEST(JpegSampleData, HouseBracketFrameReadsWhole) {
  REQUIRE_SAMPLE_SET("house");
  const std::string dir = testsupport::sharedDataDir() + "/house";
  std::vector<std::string> names = testsupport::listDir(dir);
  std::string first;
  // The alphabetically first JPEG name is chosen, so the same frame is picked whatever order
  // listDir returns.
  for (const std::string& name : names)
    if (hasJpegExtension(name) && (first.empty() || name < first)) first = name;
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(describeInfo(imageInfo(dir + "/" + first)), "0,0 752x500 layout 3 bits 8");
  std::vector<uint8_t> pixels(752 * 500 * 3, 0);
  readImage(dir + "/" + first, pixels.data());
  long sum = 0;
  // A nonzero sum shows that pixel data was written over the zeroed buffer.
  for (uint8_t v : pixels) sum += v;
  EXPECT_GT(sum, 0);
}
