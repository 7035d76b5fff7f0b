// Writing TIFF files and reading them back: layouts, compressions, the
// tags written and the canvas offset at 150 pixels per inch.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/imaging/pixel_convert.h"
#include "engine/io/tiff_io.h"

#include "tests/engine/image_test_support.h"
#include "tests/engine/tiff_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::TempDir;
using tifftest::readFirstDirectory;
using tifftest::tagNumbers;

// This makes deterministic pseudo-random bytes from a linear congruential step, keeping the top
// byte of each state; the seed depends on the layout, so each layout gets its own pattern.
std::vector<uint8_t> patternImage(int width, int height, int layout) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * layout);
  uint32_t state = 12345u + static_cast<uint32_t>(layout);
  for (auto& byte : pixels) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return pixels;
}

// layout is the number of bytes per pixel, which tiffPixelBytes must report back: 1 and 2 are one
// 8- or 16-bit sample, 3 and 6 are RGB, and 4 and 8 are RGBA. compression is the stored TIFF code,
// where 1 means none.
struct RoundTrip {
  int layout;
  int compression;
};

// For example, layout 6 with code 32946 is named "layout6_compression32946".
std::string roundTripName(const ::testing::TestParamInfo<RoundTrip>& info) {
  return "layout" + std::to_string(info.param.layout) + "_compression" +
         std::to_string(info.param.compression);
}

class TiffRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(TiffRoundTrip, PixelsRegionAndTagsSurvive) {
  const RoundTrip c = GetParam();
  TiffWriteSettings settings;
  settings.compression = c.compression;
  TempDir dir;
  const std::string path = dir.file("image.tif");
  const int width = 37, height = 11;
  const std::vector<uint8_t> pixels = patternImage(width, height, c.layout);
  // At 150 pixels per inch, x = 300 is stored as 300 / 150 = 2.0 inches and y = 75 as 0.5 inches,
  // which are the positions checked below.
  const Region place{300, 75, width, height};
  writeTiffImage(path, pixels.data(), width, height, c.layout, c.layout, 0, 0, 0, &place,
                 settings);

  // The buffer starts at zero so that rows the reader skips do not match the pattern.
  std::vector<uint8_t> back(pixels.size(), 0);
  Region region;
  int layout = 0;
  readTiffImage(path, back.data(), &region, &layout);
  EXPECT_EQ(layout, c.layout);
  EXPECT_EQ(back, pixels);
  EXPECT_EQ(region.x, 300);
  EXPECT_EQ(region.y, 75);
  EXPECT_EQ(region.width, width);
  EXPECT_EQ(region.height, height);

  // Both values follow from the layout: layout 6 gives 3 samples and, at 6 / 3 = 2 bytes each, 16
  // bits.
  const int samples = c.layout == 1 || c.layout == 2 ? 1 : (c.layout == 3 || c.layout == 6 ? 3 : 4);
  const int bits = (c.layout == 2 || c.layout == 6 || c.layout == 8) ? 16 : 8;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint16_t value16 = 0;
  uint32_t value32 = 0;
  float position = 0, resolution = 0;
  EXPECT_EQ(TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &value16), 1);
  EXPECT_EQ(value16, PLANARCONFIG_CONTIG);
  // The engine writes exactly one row per strip.
  EXPECT_EQ(TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &value32), 1);
  EXPECT_EQ(value32, 1u);
  EXPECT_EQ(TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &value16), 1);
  EXPECT_EQ(value16, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  EXPECT_EQ(TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &value16), 1);
  EXPECT_EQ(value16, bits);
  EXPECT_EQ(TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &value16), 1);
  EXPECT_EQ(value16, samples);
  EXPECT_EQ(TIFFGetField(tif, TIFFTAG_XPOSITION, &position), 1);
  EXPECT_FLOAT_EQ(position, 2.0f);
  EXPECT_EQ(TIFFGetField(tif, TIFFTAG_YPOSITION, &position), 1);
  EXPECT_FLOAT_EQ(position, 0.5f);
  EXPECT_EQ(TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resolution), 1);
  EXPECT_FLOAT_EQ(resolution, 150.0f);
  EXPECT_EQ(TIFFGetField(tif, TIFFTAG_YRESOLUTION, &resolution), 1);
  EXPECT_FLOAT_EQ(resolution, 150.0f);
  EXPECT_EQ(tiffPixelBytes(tif), c.layout);
  EXPECT_EQ(tiffBitsPerSample(tif), bits);
  if (samples == 4) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(kinds[0], EXTRASAMPLE_UNASSALPHA);
  }
  // Any compression other than 1 is written with the horizontal predictor.
  if (c.compression != 1) {
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_COMPRESSION, &value16), 1);
    EXPECT_EQ(value16, c.compression);
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_PREDICTOR, &value16), 1);
    EXPECT_EQ(value16, PREDICTOR_HORIZONTAL);
  }
  TIFFClose(tif);

  // Exactly this tag set is stored: no resolution unit, software, date.
  std::vector<uint16_t> expected = {256, 257, 258, 262, 273, 277, 278, 279, 282, 283, 284, 286, 287};
  // The tag list is compared in ascending order, so 259 goes in at index 3, between 258 and 262,
  // while 317 and 338 are appended after 287. Compressed files add 259 and 317, and four-sample
  // files add 338, under the same conditions as the compression, predictor and extra-sample checks
  // above.
  if (c.compression != 1) expected.insert(expected.begin() + 3, 259);
  if (c.compression != 1) expected.push_back(317);
  if (samples == 4) expected.push_back(338);
  EXPECT_EQ(tagNumbers(readFirstDirectory(path)), expected);
}

// Code 5 is tried with every layout, code 1 with layouts 1, 3 and 8, and code 32946 with layouts
// 2, 4, 6 and 8.
INSTANTIATE_TEST_SUITE_P(
    LayoutsAndCompressions, TiffRoundTrip,
    ::testing::Values(RoundTrip{1, 5}, RoundTrip{2, 5}, RoundTrip{3, 5}, RoundTrip{4, 5},
                      RoundTrip{6, 5}, RoundTrip{8, 5}, RoundTrip{1, 1}, RoundTrip{3, 1},
                      RoundTrip{8, 1}, RoundTrip{2, 32946}, RoundTrip{4, 32946},
                      RoundTrip{6, 32946}, RoundTrip{8, 32946}),
    roundTripName);

TEST(WriteTiffImage, LzwIsDefaultAndDeflateUsesTheOldCode) {
  TempDir dir;
  const std::vector<uint8_t> pixels = patternImage(4, 4, 3);
  TiffWriteSettings settings;
  writeRawImage(dir.file("lzw.tif"), pixels.data(), 4, 4, 3, settings);
  EXPECT_EQ(readFirstDirectory(dir.file("lzw.tif")).at(259).value, 5u);
  // Default settings store code 5; code 32946 is stored as given, together with predictor value 2
  // in tag 317.
  settings.compression = 32946;
  writeRawImage(dir.file("deflate.tif"), pixels.data(), 4, 4, 3, settings);
  auto tags = readFirstDirectory(dir.file("deflate.tif"));
  EXPECT_EQ(tags.at(259).value, 32946u);
  EXPECT_EQ(tags.at(317).value, 2u);
}

TEST(WriteTiffImage, WithoutRegionStoresTheCanvas) {
  TiffWriteSettings settings;
  settings.canvas = Region{450, 1500, 4, 2};
  TempDir dir;
  const std::vector<uint8_t> pixels = patternImage(4, 2, 2);
  // writeRawImage is given no region, so the canvas position is stored: 450 / 150 = 3 inches and
  // 1500 / 150 = 10 inches, which read back as the same pixel offsets.
  writeRawImage(dir.file("w.tif"), pixels.data(), 4, 2, 2, settings);
  std::vector<uint8_t> back(pixels.size());
  Region region;
  readTiffImage(dir.file("w.tif"), back.data(), &region, nullptr);
  EXPECT_EQ(region.x, 450);
  EXPECT_EQ(region.y, 1500);
}

TEST(WriteTiffImage, LaplacianLevelsAreStoredWithOffsetAndRestored) {
  TempDir dir;
  std::vector<WorkPixel> level;
  // v steps by 257 from -32768 to 32767, which makes 256 pixels; g = -v - 1 mirrors r, so both
  // ends of the int16 range appear in each channel.
  for (int v = -32768; v < 32768; v += 257)
    level.push_back({static_cast<int16_t>(v), static_cast<int16_t>(-v - 1), 0, ALPHA_OPAQUE});
  const int width = static_cast<int>(level.size());
  const Region place{0, 0, width, 1};
  // The 1 after the two layouts asks for the offset this test is about, and place puts the single
  // row at the origin.
  writeTiffImage(dir.file("l.tif"), level.data(), width, 1, 8, 8, 1, 0, 0, &place,
                 TiffWriteSettings{});

  std::vector<WorkPixel> back(level.size());
  readTiffImage(dir.file("l.tif"), back.data(), nullptr, nullptr);
  // Colour read back is 8192 higher than written: r = -32768 becomes -24576, and b = 0 becomes
  // 8192.
  EXPECT_EQ(back[0].r, static_cast<int16_t>(-32768 + 8192));
  EXPECT_EQ(back[0].b, 8192);
  EXPECT_EQ(back[0].a, ALPHA_OPAQUE);  // alpha is not shifted
  // Shifting by -1 takes the stored offset back off, after which every colour sample must equal
  // the one written.
  offsetSigned(back.data(), width, 1, back.data(), -1);
  for (size_t i = 0; i < level.size(); ++i) {
    ASSERT_EQ(back[i].r, level[i].r) << i;
    ASSERT_EQ(back[i].g, level[i].g) << i;
    ASSERT_EQ(back[i].b, level[i].b) << i;
  }
  EXPECT_EQ(level[0].r, -32768);  // the caller's pixels are left alone
}

TEST(WriteTiffImage, OffsetNeedsTheWorkLayout) {
  TempDir dir;
  std::vector<WorkPixel> level(4, WorkPixel{1, 2, 3, 4});
  // The same flag with a second layout of 4 instead of 8 is fatal with status 1.
  EXPECT_ENGINE_ERROR(writeTiffImage(dir.file("bad.tif"), level.data(), 2, 2, 8, 4, 1, 64, 2,
                                     nullptr, TiffWriteSettings{}),
                     1, "Fatal Error: Unsupported bit shift operation\n");
}

TEST(WriteWorkImage8, ConvertsToEightBitRgbaWithFullAlpha) {
  TempDir dir;
  // Colour maps to 8 bits as value / 64, truncated and clamped to 0..255: 6400 gives 100, 64 and
  // 127 give 1, 16383 and 20000 give 255, and -5 gives 0. Alpha 0 reads back as 0 and ALPHA_OPAQUE
  // as 255.
  const std::vector<WorkPixel> work = {{-5, 16383, 20000, 0}, {6400, 64, 127, ALPHA_OPAQUE}};
  writeWorkImage8(dir.file("o8.tif"), work.data(), 2, 1, TiffWriteSettings{});
  std::vector<uint8_t> back(8);
  int layout = 0;
  readTiffImage(dir.file("o8.tif"), back.data(), nullptr, &layout);
  EXPECT_EQ(layout, 4);
  EXPECT_EQ(back, (std::vector<uint8_t>{0, 255, 255, 0, 100, 1, 1, 255}));
  EXPECT_EQ(work[0].r, -5);  // the source stays untouched
}

TEST(WriteWorkImage16, MultipliesColourByFourAndKeepsAlpha) {
  TempDir dir;
  // 16383 * 4 = 65532 and 1 * 4 = 4; after markAlphaFull the opaque pixel reads back alpha 65535,
  // and the one with alpha 0 keeps 0.
  std::vector<WorkPixel> work = {{16383, 0, 1, ALPHA_OPAQUE}, {100, 200, 300, 0}};
  markAlphaFull(work.data(), work.data(), work.size());
  writeWorkImage16(dir.file("o16.tif"), work.data(), 2, 1, TiffWriteSettings{});
  std::vector<uint16_t> back(8);
  readTiffImage(dir.file("o16.tif"), back.data(), nullptr, nullptr);
  EXPECT_EQ(back, (std::vector<uint16_t>{65532, 0, 4, 65535, 400, 800, 1200, 0}));
}

TEST(WriteTiffImage, TracesHandlesAndRowBufferWithDm) {
  ScopedTraces trace(false, true);
  TempDir dir;
  const std::vector<uint8_t> pixels = patternImage(3, 2, 1);
  const std::string path = dir.file("traced.tif");
  std::string out =
      capturedStdout([&] { writeRawImage(path, pixels.data(), 3, 2, 1, TiffWriteSettings{}); });
  using Fields = std::vector<std::string>;
  const std::vector<std::string> lines = linesOf(out);
  ASSERT_EQ(lines.size(), 4u) << out;
  // Each line is split at its | separators. Fields compared with themselves accept any value,
  // while the buffer pointer must match between alloc and free, and the handle between open and
  // close.
  const Fields alloc = traceFields(lines[0]), open = traceFields(lines[1]);
  const Fields close = traceFields(lines[2]), release = traceFields(lines[3]);
  EXPECT_EQ(alloc, (Fields{"Mem", alloc[1], "alloc", alloc[3], "3"}));  // one row of 3 bytes
  ASSERT_EQ(open.size(), 4u);
  EXPECT_EQ(open[0], "File");
  EXPECT_EQ(open[1], path);
  EXPECT_EQ(open[2], "open(w)");
  EXPECT_EQ(close, (Fields{"File", close[1], "close", open[3]}));
  EXPECT_EQ(release, (Fields{"Mem", release[1], "free", alloc[3]}));
}

// A file from another program: the position is in inches at its own
// resolution, and 16-bit samples come back in the machine's order even
// from a big-endian file with several rows per strip.
TEST(ReadTiffImage, ForeignPositionsAndByteOrder) {
  TempDir dir;
  const std::string path = dir.file("foreign.tif");
  // This is 5 x 3 pixels of three 16-bit samples, 90 bytes in all, filled with i * 1000 + 7 in
  // this machine's byte order.
  std::vector<uint8_t> samples(5 * 3 * 3 * 2);
  for (size_t i = 0; i < samples.size() / 2; ++i) {
    const uint16_t v = static_cast<uint16_t>(i * 1000 + 7);
    std::memcpy(samples.data() + 2 * i, &v, 2);
  }
  // "wb" writes a big-endian file; it is Deflate-compressed, with 300 by 72 pixels per unit and
  // the unit set to centimetres.
  tifftest::writeForeignTiff(path, "wb", 5, 3, 16, 3, samples, [](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0f);
    TIFFSetField(tif, TIFFTAG_XPOSITION, 1.0f);
    TIFFSetField(tif, TIFFTAG_YPOSITION, 0.5f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  });
  std::vector<uint8_t> back(samples.size());
  Region region;
  int layout = 0;
  readTiffImage(path, back.data(), &region, &layout);
  EXPECT_EQ(layout, 6);
  // x = 1.0 * 300 = 300 and y = 0.5 * 72 = 36: the position times the file's own resolution, and
  // the centimetre unit does not change the result.
  EXPECT_EQ(region.x, 300);
  EXPECT_EQ(region.y, 36);
  EXPECT_EQ(region.width, 5);
  EXPECT_EQ(region.height, 3);
  EXPECT_EQ(back, samples);
}

TEST(ReadRegion, PositionRoundsWithFortyNineHundredths) {
  struct Case {
    float position, resolution;
    int pixels;
  };
  // Pixels are position * resolution + 0.49, truncated: 1.5 gives 1, 0.5 gives 0, and 0.51 gives
  // 1. 1/150 * 150 gives 1 even if the float product falls just below 1. With no resolution tag,
  // the offset is 0.
  const Case cases[] = {{0.0f, 150.0f, 0},   {1.0f / 150.0f, 150.0f, 1}, {0.5f, 3.0f, 1},
                        {0.5f, 1.0f, 0},      {0.51f, 1.0f, 1},          {2.0f, 0.0f, 0}};
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.file("p.tif");
    tifftest::writeForeignTiff(path, "w", 1, 1, 8, 1, {0}, [&](TIFF* tif) {
      TIFFSetField(tif, TIFFTAG_XPOSITION, c.position);
      if (c.resolution > 0) TIFFSetField(tif, TIFFTAG_XRESOLUTION, c.resolution);
    });
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(readRegion(tif).x, c.pixels) << c.position << " at " << c.resolution;
    // No YPOSITION is written, so y stays 0.
    EXPECT_EQ(readRegion(tif).y, 0);
    TIFFClose(tif);
  }
}

// JPEG-compressed YCbCr files are delivered as RGB rows by libtiff.
TEST(ReadTiffImage, JpegCompressedYcbcrComesBackAsRgb) {
  TempDir dir;
  const std::string path = dir.file("jpeg.tif");
  const int width = 32, height = 32;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = 200;
    rgb[i + 1] = 120;
    rgb[i + 2] = 40;
  }
  // JPEGCOLORMODE_RGB lets libtiff take RGB rows and convert them to YCbCr itself, with 16 rows
  // per strip.
  tifftest::writeForeignTiff(path, "w", width, height, 8, 3, rgb, [](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
  });
  // These checks show the file really is stored as JPEG-compressed YCbCr, so the RGB result below
  // comes from conversion.
  const auto tags = readFirstDirectory(path);
  ASSERT_EQ(tags.at(TIFFTAG_PHOTOMETRIC).value, PHOTOMETRIC_YCBCR);
  ASSERT_EQ(tags.at(TIFFTAG_COMPRESSION).value, COMPRESSION_JPEG);
  std::vector<uint8_t> back(rgb.size());
  int layout = 0;
  readTiffImage(path, back.data(), nullptr, &layout);
  EXPECT_EQ(layout, 3);
  // JPEG is lossy, so each byte may differ by up to 4 from the flat colour that was written.
  for (size_t i = 0; i < back.size(); ++i) ASSERT_NEAR(back[i], rgb[i], 4) << i;
}

TEST(ReadTiffImage, WithoutPositionTagsTheImageIsAtTheOrigin) {
  TempDir dir;
  const std::string path = dir.file("plain.tif");
  tifftest::writeForeignTiff(path, "w", 2, 2, 8, 1, {1, 2, 3, 4}, [](TIFF*) {});
  std::vector<uint8_t> back(4);
  // The region is preset to 9 so that a position the reader left unset would show.
  Region region{9, 9, 0, 0};
  int layout = 0;
  readTiffImage(path, back.data(), &region, &layout);
  EXPECT_EQ(region.x, 0);
  EXPECT_EQ(region.y, 0);
  EXPECT_EQ(layout, 1);
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
