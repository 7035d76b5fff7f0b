// Rows read straight from an uncompressed file equal what libtiff reads,
// across strip boundaries; files that libtiff must decode are left to it;
// a file shorter than its strips ends the run with the row that failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/tiff_direct_rows.h"

#include "tests/engine/image_test_support.h"
#include "tests/engine/tiff_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::TempDir;

constexpr uint32_t kWidth = 13, kHeight = 37;
// 13 pixels of four 16-bit samples give 13 * 4 * 2 = 104 bytes per row; with 37 rows, strips of 5
// or 16 rows leave a short last strip, and 100 rows per strip puts the whole image in one strip.
constexpr size_t kRowBytes = kWidth * 4 * 2;  // RGBA, 16 bits

std::vector<uint8_t> samplePixels() {
  std::vector<uint8_t> data(kRowBytes * kHeight);
  // Bytes change from row to row and from strip to strip, so a row copied from the wrong place
  // does not compare equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 97);
  return data;
}

std::string writeFile(const TempDir& dir, const char* mode, uint32_t rowsPerStrip,
                      uint16_t compression = COMPRESSION_NONE, bool tiled = false) {
  const std::string path = dir.file("rows.tif");
  // The callback adds the strip height, the compression and optional 16 x 16 tiles to the 16-bit,
  // four-sample image.
  tifftest::writeForeignTiff(path, mode, kWidth, kHeight, 16, 4, samplePixels(), [&](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (tiled) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    }
  });
  return path;
}

TEST(TiffDirectRows, ReadsWhatLibtiffReadsAcrossStrips) {
  for (uint32_t rowsPerStrip : {1u, 5u, 16u, 100u}) {
    SCOPED_TRACE(rowsPerStrip);
    TempDir dir;
    const std::string path = writeFile(dir, "w", rowsPerStrip);
    // The "m" in the mode turns off libtiff's memory mapping of the file.
    TIFF* handle = TIFFOpen(path.c_str(), "rm");
    ASSERT_NE(handle, nullptr);
    const TiffDirectRows rows(handle);
    ASSERT_TRUE(rows.available());
    std::vector<uint8_t> expected(kRowBytes * kHeight);
    // libtiff's own scanline reads give the reference bytes that every range must match.
    for (uint32_t y = 0; y < kHeight; ++y)
      ASSERT_GE(TIFFReadScanline(handle, expected.data() + y * kRowBytes, y, 0), 0);
    // Whole image, single rows, and runs that start and end inside strips.
    const std::pair<uint32_t, uint32_t> ranges[] = {{0, kHeight}, {0, 1}, {36, 1}, {3, 9}, {14, 20}};
    // At 5 rows per strip, {14, 20} starts in the strip of rows 10 to 14 and ends in the strip of
    // rows 30 to 34.
    for (const auto& [first, count] : ranges) {
      // The buffer is filled with 0xEE so that bytes read() leaves unwritten do not match.
      std::vector<uint8_t> got(kRowBytes * count, 0xEE);
      rows.read(first, count, got.data());
      EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + first * kRowBytes))
          << first << "+" << count;
    }
    TIFFClose(handle);
  }
}

TEST(TiffDirectRows, FilesThatNeedDecodingAreLeftToLibtiff) {
  struct Case {
    const char* what;
    const char* mode;
    uint16_t compression;
    bool tiled;
  };
  // Each case gives available() one reason to refuse: a compressed strip, big-endian byte order
  // ("wb"), or tiles in place of strips.
  const Case cases[] = {{"LZW", "w", COMPRESSION_LZW, false},
                        {"Deflate", "w", COMPRESSION_ADOBE_DEFLATE, false},
                        {"big-endian", "wb", COMPRESSION_NONE, false},
                        {"tiled", "w", COMPRESSION_NONE, true}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = writeFile(dir, c.mode, 8, c.compression, c.tiled);
    TIFF* handle = TIFFOpen(path.c_str(), "rm");
    ASSERT_NE(handle, nullptr) << c.what;
    EXPECT_FALSE(TiffDirectRows(handle).available()) << c.what;
    TIFFClose(handle);
  }
}

TEST(TiffDirectRows, FileCutShortEndsTheRunAtTheMissingRow) {
  TempDir dir;
  const std::string path = writeFile(dir, "w", 5);
  TIFF* handle = TIFFOpen(path.c_str(), "rm");
  ASSERT_NE(handle, nullptr);
  const TiffDirectRows rows(handle);
  ASSERT_TRUE(rows.available());
  // Keep the pixel data up to the middle of row 20 (the directory is read).
  const uint64_t cut = TIFFGetStrileOffset(handle, 4) + kRowBytes / 2;
  // Strip 4 starts at row 4 * 5 = 20, and kRowBytes / 2 = 52 bytes into it the file now ends.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
  std::vector<uint8_t> buffer(kRowBytes * kHeight);
  // The whole image is requested, and the run stops with status 255 at row 20, with the earlier
  // rows read before it.
  EXPECT_ENGINE_ERROR(rows.read(0, kHeight, buffer.data()), 255, "^Error reading scanline 20\n$");
  TIFFClose(handle);
}

}  // namespace
