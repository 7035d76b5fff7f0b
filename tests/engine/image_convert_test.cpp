// Layout conversions and the per-pixel fix-ups of working pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/imaging/pixel_convert.h"

#include "tests/engine/image_test_support.h"

namespace {

// Packs 16-bit samples as their raw bytes in host byte order, two bytes per value, so a case can
// hand 16-bit input to convertPixels as a byte buffer.
std::vector<uint8_t> bytesOf16(std::initializer_list<uint16_t> values) {
  std::vector<uint8_t> bytes(values.size() * 2);
  std::memcpy(bytes.data(), std::data(values), bytes.size());
  return bytes;
}

// Packs WorkPixel values as their raw bytes, so tables can state working-layout input and expected
// output in the same byte vectors as every other layout.
std::vector<uint8_t> workBytes(std::initializer_list<WorkPixel> pixels) {
  std::vector<uint8_t> bytes(pixels.size() * sizeof(WorkPixel));
  std::memcpy(bytes.data(), std::data(pixels), bytes.size());
  return bytes;
}

// One row of the table. inBytes and outBytes are bytes per pixel, and factor and mode go straight
// to convertPixels. In these rows mode 1 multiplies by the factor, mode 2 divides by it, and mode
// 0 uses a factor of 1 whatever is given.
struct ConversionCase {
  const char* name;
  int inBytes;
  int outBytes;
  int factor;
  int mode;
  std::vector<uint8_t> input;     // one or two pixels
  std::vector<uint8_t> expected;  // same pixels in the output layout
};

// Makes gtest print the case name in failure messages instead of dumping the struct's byte
// vectors.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class ConvertPixelsTable : public ::testing::TestWithParam<ConversionCase> {};

// Checked twice: into a separate buffer and in place in one buffer sized
// for the wider layout, which exercises the conversion order.
TEST_P(ConvertPixelsTable, ConvertsSeparatelyAndInPlace) {
  const ConversionCase& c = GetParam();
  // The pixel count comes from the input size, for example 6 bytes of rgb8 divided by 3 gives 2
  // pixels.
  const int pixels = static_cast<int>(c.input.size()) / c.inBytes;
  // Catches a table row whose expected bytes do not match the pixel count in the output layout
  // before any conversion is judged.
  ASSERT_EQ(c.expected.size(), static_cast<size_t>(pixels * c.outBytes));

  // Prefilled with 0xAB so that any output byte the conversion fails to write shows up as a
  // mismatch.
  std::vector<uint8_t> out(c.expected.size(), 0xAB);
  convertPixels(c.input.data(), c.inBytes, pixels, 1, out.data(), c.outBytes, c.factor, c.mode);
  EXPECT_EQ(out, c.expected);

  // One buffer large enough for the wider layout. For 3 to 8 bytes, writing pixel 0's 8 bytes
  // first would overwrite input bytes 3 to 5 of pixel 1, so only a safe conversion order passes.
  std::vector<uint8_t> shared(std::max(c.input.size(), c.expected.size()), 0xCD);
  std::memcpy(shared.data(), c.input.data(), c.input.size());
  convertPixels(shared.data(), c.inBytes, pixels, 1, shared.data(), c.outBytes, c.factor, c.mode);
  // Drops the stale tail when the output is narrower, for example 8 to 4 bytes per pixel, so only
  // converted bytes are compared.
  shared.resize(c.expected.size());
  EXPECT_EQ(shared, c.expected);
}

// Worked values: 255 times 64 is 16320 and 10 times 64 is 640; 65535 divided by 4 is 16383 and
// 1023 divided by 4 truncates to 255. Going to rgba8, 20000 divided by 64 is 312 and clamps to
// 255, and -5 clamps to 0. An 8-bit alpha of 0 stays 0, while 9 becomes ALPHA_OPAQUE. The lambda
// turns each case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, ConvertPixelsTable,
    ::testing::Values(
        ConversionCase{"rgb8_to_work", 3, 8, 64, 1, {255, 0, 10, 1, 2, 3},
                       workBytes({{16320, 0, 640, ALPHA_OPAQUE},
                                  {64, 128, 192, ALPHA_OPAQUE}})},
        ConversionCase{"rgb8_to_work_mode0_forces_factor_1", 3, 8, 64, 0, {255, 7, 9},
                       workBytes({{255, 7, 9, ALPHA_OPAQUE}})},
        ConversionCase{"grey8_to_work", 1, 8, 64, 1, {200, 1},
                       workBytes({{12800, 12800, 12800, ALPHA_OPAQUE},
                                  {64, 64, 64, ALPHA_OPAQUE}})},
        ConversionCase{"rgba8_to_work", 4, 8, 64, 1, {255, 255, 255, 0, 1, 2, 3, 9},
                       workBytes({{16320, 16320, 16320, 0}, {64, 128, 192, ALPHA_OPAQUE}})},
        ConversionCase{"rgb16_to_work", 6, 8, 4, 2, bytesOf16({65535, 0, 1023, 4, 8, 12}),
                       workBytes({{16383, 0, 255, ALPHA_OPAQUE}, {1, 2, 3, ALPHA_OPAQUE}})},
        ConversionCase{"grey16_to_work", 2, 8, 4, 2, bytesOf16({65535, 400}),
                       workBytes({{16383, 16383, 16383, ALPHA_OPAQUE},
                                  {100, 100, 100, ALPHA_OPAQUE}})},
        // Values are multiplied as signed numbers with 16-bit wrap-around.
        ConversionCase{"work_to_rgba16_multiply", 8, 8, 4, 1,
                       workBytes({{16383, -5, 9000, ALPHA_OPAQUE}}),
                       workBytes({{static_cast<int16_t>(65532), -20,
                                   static_cast<int16_t>(36000), ALPHA_OPAQUE}})},
        // 16-bit RGBA input: samples read unsigned, alpha kept as it is.
        ConversionCase{"rgba16_to_work_divide", 8, 8, 4, 2, bytesOf16({65535, 400, 3, 1234}),
                       workBytes({{16383, 100, 0, 1234}})},
        ConversionCase{"work_to_rgba8", 8, 4, 64, 2,
                       workBytes({{-5, 16383, 20000, 0}, {6400, 63, 64, 1}}),
                       {0, 255, 255, 0, 100, 0, 1, 255}},
        // Mode 0 forces the factor to 1.
        ConversionCase{"work_to_rgba8_factor1_mode0", 8, 4, 64, 0,
                       workBytes({{300, -1, 17, ALPHA_OPAQUE}}), {255, 0, 17, 255}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// 8-bit input scaled by 64 tops out at 255 times 64, which is 16320. 16-bit input divided by 4
// reaches 65535 divided by 4, which is 16383. The two paths therefore end at different maxima.
TEST(ConvertPixels, WorkingRangeEdgeValues) {
  uint8_t rgb[3] = {255, 255, 255};
  WorkPixel work{};
  convertPixels(rgb, 3, 1, 1, &work, 8, 64, 1);
  EXPECT_EQ(work.r, 16320);  // not 16383

  uint16_t rgb16[3] = {65535, 65535, 65535};
  convertPixels(rgb16, 6, 1, 1, &work, 8, 4, 2);
  EXPECT_EQ(work.r, 16383);
}

// Whole images are converted in blocks; in place, every pixel must come
// out as if it had been converted on its own. 4500 pixels span several
// blocks and a partial last one.
TEST(ConvertPixels, InPlaceImagesMatchPixelByPixelConversion) {
  struct Request {
    int inBytes, outBytes, factor, mode;
  };
  // Every supported request from the table, plus factor 3 in both directions and a mode-0 request,
  // so whole-image results are checked for factors other than the powers the table uses.
  const Request requests[] = {{3, 8, 64, 1}, {1, 8, 64, 1}, {4, 8, 64, 1}, {6, 8, 4, 2},
                              {2, 8, 4, 2},  {8, 8, 4, 1},  {8, 8, 4, 2},  {8, 4, 64, 2},
                              {8, 4, 3, 2},  {6, 8, 3, 2},  {3, 8, 1, 0}};
  // 1500 times 3 is 4500 pixels, which spans several blocks and leaves a partial last one.
  const int width = 1500, height = 3;
  const size_t count = static_cast<size_t>(width) * height;
  for (const Request& r : requests) {
    // Sized for 8 bytes per pixel, the widest layout, so the in-place conversion always has room
    // for its output.
    std::vector<uint8_t> image(count * 8);
    // A fixed seed makes every run see the same bytes. Only the top 8 bits of each state are kept.
    uint32_t state = 99;
    for (size_t i = 0; i < count * r.inBytes; ++i) {
      state = state * 1664525u + 1013904223u;
      image[i] = static_cast<uint8_t>(state >> 24);
    }
    std::vector<uint8_t> expected(count * r.outBytes);
    // The reference converts each pixel alone from the still-untouched image into a separate
    // buffer, one call per pixel.
    for (size_t i = 0; i < count; ++i)
      convertPixels(image.data() + i * r.inBytes, r.inBytes, 1, 1,
                    expected.data() + i * r.outBytes, r.outBytes, r.factor, r.mode);
    // The whole image is then converted in place, as width times height pixels, over the input it
    // was read from.
    convertPixels(image.data(), r.inBytes, width, height, image.data(), r.outBytes, r.factor,
                  r.mode);
    // Drops the bytes past the output size, which matters when the output layout is narrower than
    // 8 bytes.
    image.resize(expected.size());
    EXPECT_EQ(image, expected) << r.inBytes << " -> " << r.outBytes << " factor " << r.factor;
  }
}

// Dividing by 3 truncates toward zero. 300 gives 100, 767 gives 255 (from 255.67), and -300 gives
// -100, which clamps to 0. Both -1 and 1 truncate to 0. Grey 65535 divided by 5 gives exactly
// 13107.
TEST(ConvertPixels, DivisionByOtherFactorsTruncates) {
  WorkPixel work[2] = {{300, -300, 767, 1}, {-1, 1, 0, 0}};
  uint8_t out[8];
  convertPixels(work, 8, 2, 1, out, 4, 3, 2);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 255);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(out[5], 0);  // 1 / 3 truncates to 0
  uint16_t grey[1] = {65535};
  WorkPixel w{};
  convertPixels(grey, 2, 1, 1, &w, 8, 5, 2);
  EXPECT_EQ(w.r, 13107);
}

// A request convertPixels has no conversion for; the factor is fixed at 4 in the test.
struct Unsupported {
  int inBytes, outBytes, mode;
};

class ConvertPixelsUnsupported : public ::testing::TestWithParam<Unsupported> {};

// Expects a line naming the in and out byte counts, followed by the fatal line, with exit status
// 1.
TEST_P(ConvertPixelsUnsupported, PrintsTheRequestAndEndsTheRun) {
  const Unsupported u = GetParam();
  // 64 bytes covers two pixels at up to 8 bytes each, so a rejected request cannot read or write
  // past the buffer.
  std::vector<uint8_t> buffer(64);
  const std::string expected = "Unsupported bit depth conversion request: in=" +
                               std::to_string(u.inBytes) + ", out=" + std::to_string(u.outBytes) +
                               "\nFatal Error: Unsupported image type\n";
  EXPECT_ENGINE_ERROR(
      convertPixels(buffer.data(), u.inBytes, 2, 1, buffer.data(), u.outBytes, 4, u.mode), 1,
      expected);
}

// Layout and mode decide together. rgb8 to working (3 to 8) is in the table with mode 1, but with
// mode 2 it is unsupported. Likewise 8 to 4 works with mode 2 but not with mode 1.
INSTANTIATE_TEST_SUITE_P(Requests, ConvertPixelsUnsupported,
                         ::testing::Values(Unsupported{6, 4, 2}, Unsupported{3, 8, 2},
                                           Unsupported{6, 8, 1}, Unsupported{8, 4, 1},
                                           Unsupported{8, 6, 2}, Unsupported{5, 8, 1}));

// The first call runs with timing off and must print nothing. Under ScopedTraces(true, false) the
// same tiny conversion prints one line, and 0.00 seconds is expected for it.
TEST(ConvertPixels, TimingLineOnlyWithShowTimes) {
  uint8_t grey = 1;
  WorkPixel work{};
  EXPECT_EQ(capturedStdout([&] { convertPixels(&grey, 1, 1, 1, &work, 8, 64, 1); }), "");
  ScopedTraces times(true, false);
  EXPECT_EQ(capturedStdout([&] { convertPixels(&grey, 1, 1, 1, &work, 8, 64, 1); }),
            "change bit depth:  Elapsed time=0.00 secs\n");
}

// Red, green and blue are clamped to 0..16383, so -5 becomes 0 and both 20000 and 16384 become
// 16383. Alpha is left alone even when it is negative.
TEST(ClampWorkImage, ClampsColourAndLeavesAlpha) {
  std::vector<WorkPixel> pixels = {{-5, 16383, 20000, -7}, {0, 16384, 100, ALPHA_OPAQUE}};
  clampWorkImage(pixels.data(), pixels.size());
  EXPECT_EQ(pixels[0].r, 0);
  EXPECT_EQ(pixels[0].g, 16383);
  EXPECT_EQ(pixels[0].b, 16383);
  EXPECT_EQ(pixels[0].a, -7);
  EXPECT_EQ(pixels[1].g, 16383);
  EXPECT_EQ(pixels[1].b, 100);
  EXPECT_EQ(pixels[1].a, ALPHA_OPAQUE);
}

// Wherever the source alpha is nonzero (both ALPHA_OPAQUE and 1 here), the destination alpha gets
// all 16 bits set, which reads as 65535 unsigned. A source alpha of 0 leaves the destination alpha
// as it was, and colour is never touched.
TEST(MarkAlphaFull, SetsAllBitsWhereSourceIsCovered) {
  std::vector<WorkPixel> src = {{1, 2, 3, ALPHA_OPAQUE}, {1, 2, 3, 0}, {1, 2, 3, 1}};
  std::vector<WorkPixel> dst = {{9, 9, 9, 5}, {9, 9, 9, 5}, {9, 9, 9, 5}};
  markAlphaFull(src.data(), dst.data(), dst.size());
  EXPECT_EQ(static_cast<uint16_t>(dst[0].a), 65535);
  EXPECT_EQ(dst[1].a, 5);
  EXPECT_EQ(static_cast<uint16_t>(dst[2].a), 65535);
  EXPECT_EQ(dst[0].r, 9);
}

// Direction 1 adds 8192 to red, green and blue and -1 subtracts it again, with alpha unchanged.
// ASSERT stops at the first of about 21846 pixels that fails to round-trip.
TEST(OffsetSigned, AddThenSubtractRestoresEverySigned16BitValue) {
  std::vector<WorkPixel> pixels;
  // Stepping by 3 from -32768 lands exactly on 32767, because 65535 is divisible by 3. Green holds
  // -v-1, so it also spans the whole signed 16-bit range in reverse.
  for (int v = -32768; v <= 32767; v += 3)
    pixels.push_back({static_cast<int16_t>(v), static_cast<int16_t>(-v - 1), 0, 77});
  const std::vector<WorkPixel> original = pixels;
  std::vector<WorkPixel> shifted(pixels.size());
  offsetSigned(pixels.data(), static_cast<int>(pixels.size()), 1, shifted.data(), 1);
  EXPECT_EQ(shifted[0].r, static_cast<int16_t>(-32768 + 8192));
  EXPECT_EQ(shifted.back().b, 8192);
  EXPECT_EQ(shifted.back().a, 77);
  offsetSigned(shifted.data(), static_cast<int>(shifted.size()), 1, shifted.data(), -1);
  for (size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(shifted[i].r, original[i].r);
    ASSERT_EQ(shifted[i].g, original[i].g);
    ASSERT_EQ(shifted[i].b, original[i].b);
  }
}

// 30000 plus 8192 is 38192, which wraps to -27344. -30000 plus 8192 is -21808. Direction 0
// subtracts, which restores both values.
TEST(OffsetSigned, Wraps16Bits) {
  WorkPixel p{30000, -30000, 0, 0};
  offsetSigned(&p, 1, 1, &p, 1);
  EXPECT_EQ(p.r, static_cast<int16_t>(38192 - 65536));
  EXPECT_EQ(p.g, -21808);
  offsetSigned(&p, 1, 1, &p, 0);  // any direction other than 1 subtracts
  EXPECT_EQ(p.r, 30000);
  EXPECT_EQ(p.g, -30000);
}

}  // namespace
