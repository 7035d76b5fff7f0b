// Strips written without libtiff's row-by-row path (compressed ones
// encoded on several cores) must give the very file that row-by-row
// writing gives, and a strip that cannot be written must end the run
// without leaving a file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/tiff_io.h"
#include "engine/io/tiff_strips.h"

#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::TempDir;

struct Case {
  uint32_t width, height;
  uint16_t samples, bits, compression;
  uint32_t rowsPerStrip = 1;
};

// Tags as the engine sets them for a result file.
void setTags(TIFF* handle, const Case& c) {
  TIFFSetField(handle, TIFFTAG_IMAGEWIDTH, c.width);
  TIFFSetField(handle, TIFFTAG_IMAGELENGTH, c.height);
  TIFFSetField(handle, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
  TIFFSetField(handle, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(handle, TIFFTAG_PHOTOMETRIC, c.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(handle, TIFFTAG_BITSPERSAMPLE, c.bits);
  TIFFSetField(handle, TIFFTAG_SAMPLESPERPIXEL, c.samples);
  if (c.samples == 4) {
    const uint16_t alpha[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(handle, TIFFTAG_EXTRASAMPLES, 1, alpha);
  }
  TIFFSetField(handle, TIFFTAG_XRESOLUTION, 150.0f);
  TIFFSetField(handle, TIFFTAG_COMPRESSION, c.compression);
  if (c.compression != COMPRESSION_NONE) TIFFSetField(handle, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
}

size_t rowBytes(const Case& c) { return size_t{c.width} * c.samples * (c.bits / 8); }

// Smooth gradients with some noise: long and short LZW matches alike.
void makeRow(const Case& c, int y, void* buffer) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t state = 2654435761u * static_cast<uint32_t>(y + 1);
  for (size_t i = 0; i < rowBytes(c); ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>((i / 7 + static_cast<size_t>(y) * 3) + ((state >> 28) & 3));
  }
}

std::string writeByScanlines(const TempDir& dir, const Case& c) {
  const std::string path = dir.file("scanlines.tif");
  TIFF* handle = TIFFOpen(path.c_str(), "w");
  setTags(handle, c);
  std::vector<uint8_t> row(rowBytes(c));
  for (uint32_t y = 0; y < c.height; ++y) {
    makeRow(c, static_cast<int>(y), row.data());
    EXPECT_GE(TIFFWriteScanline(handle, row.data(), y, 0), 0);
  }
  TIFFClose(handle);
  return testsupport::readFile(path);
}

// The row maker scribbles over the extra room it is given before it
// leaves its row, as an in-place conversion from a wider layout does.
std::string writeByStrips(const TempDir& dir, const Case& c) {
  const std::string path = dir.file("strips.tif");
  TIFF* handle = TIFFOpen(path.c_str(), "w");
  setTags(handle, c);
  constexpr size_t kRoom = 64;
  const RowMaker maker = [&](int y, void* buffer) {
    std::memset(static_cast<uint8_t*>(buffer) + rowBytes(c), 0xA5, kRoom);
    makeRow(c, y, buffer);
  };
  const int height = static_cast<int>(c.height);
  const int failed =
      c.compression == COMPRESSION_NONE
          ? writeRawStrips(handle, height, c.rowsPerStrip, rowBytes(c), rowBytes(c) + kRoom, maker)
          : writeCompressedRows(handle, height, rowBytes(c), rowBytes(c) + kRoom, maker);
  EXPECT_EQ(failed, -1);
  TIFFClose(handle);
  return testsupport::readFile(path);
}

TEST(WriteStrips, GiveTheFileThatScanlineWritingGives) {
  const Case cases[] = {
      {1, 1, 3, 8, COMPRESSION_LZW},          {7, 3, 4, 8, COMPRESSION_LZW},
      {613, 37, 4, 16, COMPRESSION_LZW},      {300, 200, 1, 8, COMPRESSION_ADOBE_DEFLATE},
      {251, 64, 3, 16, 32946},                {2, 1000, 4, 8, COMPRESSION_LZW},
      // Rows of 280 KB: a few rows per core, so the image takes several blocks.
      {70000, 23, 4, 8, COMPRESSION_LZW},
      // Uncompressed: whole strips, a short last strip, one strip for all.
      {5, 4, 4, 16, COMPRESSION_NONE, 1},     {613, 37, 4, 16, COMPRESSION_NONE, 5},
      {300, 10, 1, 16, COMPRESSION_NONE, 3},  {17, 9, 3, 8, COMPRESSION_NONE, 64},
      // Uncompressed and large: rows made on several cores in batches of
      // several MB, a short last batch and strip; one strip per row, too.
      {1500, 900, 4, 16, COMPRESSION_NONE, 21}, {70000, 23, 4, 8, COMPRESSION_NONE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rowsPerStrip);
    TempDir dir;
    const std::string expected = writeByScanlines(dir, c);
    const std::string actual = writeByStrips(dir, c);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(actual == expected) << c.width << "x" << c.height << " samples " << c.samples
                                    << " bits " << c.bits << " compression " << c.compression;
  }
}

// A full disk is simulated by a file size limit.
TEST(WriteStrips, StripThatCannotBeWrittenIsFatalAndLeavesNoFile) {
  TempDir dir;
  const std::string path = dir.file("full.tif");
  std::vector<WorkPixel> pixels(300 * 300);
  uint32_t state = 1;
  for (WorkPixel& p : pixels) {
    state = state * 1103515245u + 12345u;
    p = WorkPixel{static_cast<int16_t>(state >> 17), static_cast<int16_t>(state >> 18),
                  static_cast<int16_t>(state >> 19), ALPHA_OPAQUE};
  }
  // A compressed result, and an uncompressed file of the run.
  for (bool temporary : {false, true}) {
    EXPECT_ENGINE_ERROR(
        {
          std::signal(SIGXFSZ, SIG_IGN);
          rlimit limit{};
          limit.rlim_cur = limit.rlim_max = 65536;
          setrlimit(RLIMIT_FSIZE, &limit);
          TiffWriteSettings lzw;
          lzw.compression = TIFF_COMPRESSION_LZW;
          writeWorkImage16(path, pixels.data(), 300, 300, lzw, temporary);
        },
        1, "Error writing scanline [0-9]+\n.*Fatal Error: Cannot write TIFF file " + path + ": File too large\n");
    EXPECT_FALSE(testsupport::pathExists(path));
  }
}

}  // namespace
