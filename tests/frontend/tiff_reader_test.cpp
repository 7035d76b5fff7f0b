// Reading source TIFFs as 8-bit RGBA at their own size (the preview's
// "Before" and the list's thumbnails share the reader): 8 and 16 bits,
// colour and grey, and files that are no TIFF.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/metadata/tiff_thumbnail.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// At their own size: a box larger than every fixture.
std::optional<ThumbnailPixels> readWhole(const std::string& path) {
  // The 1000 × 1000 box is larger than every fixture here (4 × 3, 3 × 2 and 8 × 8). So the reader
  // does not reduce anything and returns the file at its own size. A fixture wider or taller than
  // 1000 would come back reduced.
  return readTiffThumbnail(path, 1000, 1000);
}

// A 16-bit TIFF of samples samples a pixel; sample c of (x, y) is value(x, y, c).
template <typename Value>
void writeTiff16(const std::string& path, int width, int height, int samples, Value value) {
  // ASSERT_NE inside a void helper returns only from this helper. If the open fails, the calling
  // test carries on, and its later read is what fails.
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // With one row per strip, each TIFFWriteScanline call writes row y in order from 0 to height −
  // 1.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  // The samples of a pixel lie side by side (contiguous planar config). Sample c of pixel x sits
  // at x × samples + c in this row buffer.
  std::vector<uint16_t> row(static_cast<size_t>(width) * samples);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < samples; ++c) row[static_cast<size_t>(x) * samples + c] = value(x, y, c);
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  TIFFClose(tif);
}

std::vector<int> pixel(const ThumbnailPixels& image, int x, int y) {
  // Four bytes per pixel, top row first, so (x, y) starts at (y × width + x) × 4. For example, (3,
  // 2) in a 4-wide image starts at byte 44.
  const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

TEST(RgbaTiff, EightBitColourTopRowFirst) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("rgb.tif"), metafix::rgbTiff(4, 3, [](int x, int y) {
                           return std::array<int, 3>{x * 60, y * 100, 7};
                         }));
  const std::optional<ThumbnailPixels> image = readWhole(dir.file("rgb.tif"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 4);
  EXPECT_EQ(image->height, 3);
  ASSERT_EQ(image->rgba.size(), 4u * 3 * 4);
  EXPECT_EQ(pixel(*image, 0, 0), (std::vector<int>{0, 0, 7, 255}));
  // Pixel (3, 2) was written as (3 × 60, 2 × 100, 7) = (180, 200, 7). Finding it at the last row
  // of the buffer shows the file's first row comes first, and alpha is filled as opaque.
  EXPECT_EQ(pixel(*image, 3, 2), (std::vector<int>{180, 200, 7, 255}));
}

TEST(RgbaTiff, SixteenBitsColourAndGreyKeepTheirHighByte) {
  testsupport::TempDir dir;
  // Each sample is an 8-bit level times 257, so its high byte is that level. For example, pixel
  // (2, 1), channel 1 is (160 + 20 + 1) × 257, whose high byte is 181.
  writeTiff16(dir.file("rgb16.tif"), 3, 2, 3, [](int x, int y, int c) { return (x * 80 + y * 20 + c) * 257; });
  writeTiff16(dir.file("grey16.tif"), 3, 2, 1, [](int x, int, int) { return x * 100 * 257; });
  const std::optional<ThumbnailPixels> rgb = readWhole(dir.file("rgb16.tif"));
  ASSERT_TRUE(rgb);
  EXPECT_EQ(pixel(*rgb, 2, 1), (std::vector<int>{180, 181, 182, 255}));
  const std::optional<ThumbnailPixels> grey = readWhole(dir.file("grey16.tif"));
  ASSERT_TRUE(grey);
  // The one grey sample, 200 × 257, becomes 200 in each of red, green and blue.
  EXPECT_EQ(pixel(*grey, 2, 0), (std::vector<int>{200, 200, 200, 255}));
}

TEST(RgbaTiff, NoPictureFromWhatIsNoTiff) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("text.tif"), "not a picture");
  const std::string whole = metafix::rgbTiff(8, 8, [](int, int) { return std::array<int, 3>{1, 2, 3}; });
  // The first half of a valid 8 × 8 file: a readable start with the pixel data cut off.
  testsupport::writeFile(dir.file("truncated.tif"), whole.substr(0, whole.size() / 2));
  // missing.tif is never written, so it covers a path that does not exist.
  for (const char* bad : {"text.tif", "truncated.tif", "missing.tif"})
    EXPECT_FALSE(readWhole(dir.file(bad))) << bad;
}

}  // namespace
