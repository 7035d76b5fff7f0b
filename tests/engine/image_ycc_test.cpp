// RGB <-> YCC of working pixels.
#include <gtest/gtest.h>

#include <vector>

#include "engine/imaging/ycc.h"

#include "tests/engine/image_test_support.h"

namespace {

// A grey input checks the channel layout the conversion uses: luma goes into g and both chroma
// channels go into r and b, offset by 8192, so equal R, G and B give Y = 8000 and zero chroma,
// stored as 8192. The fourth argument 0 keeps both calls silent, and alpha passes through both
// ways unchanged.
TEST(Ycc, GreyGoesToNeutralChromaAndBack) {
  WorkPixel p{8000, 8000, 8000, ALPHA_OPAQUE};
  rgbToYcc(&p, 1, 1, 0);
  EXPECT_EQ(p.g, 8000);
  EXPECT_EQ(p.r, 8192);
  EXPECT_EQ(p.b, 8192);
  EXPECT_EQ(p.a, ALPHA_OPAQUE);
  yccToRgb(&p, 1, 1, 0);
  EXPECT_EQ(p.r, 8000);
  EXPECT_EQ(p.g, 8000);
  EXPECT_EQ(p.b, 8000);
  EXPECT_EQ(p.a, ALPHA_OPAQUE);
}

// Pure red at 16383 gives Cb = trunc(-2764.1) = -2764, stored in b as 5428, and Cr = trunc(11485 *
// 0.5 / 0.701) = trunc(8191.9) = 8191, stored in r as 16383. Truncation, not rounding, is what
// makes these exact values hold.
TEST(Ycc, ForwardFollowsTheLumaAndChromaFormulas) {
  WorkPixel p{16383, 0, 0, 3};
  rgbToYcc(&p, 1, 1, 0);
  // Y = trunc(0.299 * 16383) = 4898; Cb = trunc(-4898 * 0.5 / 0.886);
  // Cr = trunc((16383 - 4898) * 0.5 / 0.701).
  EXPECT_EQ(p.g, 4898);
  EXPECT_EQ(p.b, -2764 + 8192);
  EXPECT_EQ(p.r, 8191 + 8192);
  EXPECT_EQ(p.a, 3);
}

TEST(Ycc, RoundTripStaysWithinThreeUnitsAndClampsOnReturn) {
  std::vector<WorkPixel> pixels;
  // The three steps give a coarse grid over the whole cube of working values, with each channel
  // reaching 0 and stepping up to the top of its range.
  for (int r = 0; r <= WORK_MAX; r += 1365)
    for (int g = 0; g <= WORK_MAX; g += 2047)
      for (int b = 0; b <= WORK_MAX; b += 4095)
        pixels.push_back({static_cast<int16_t>(r), static_cast<int16_t>(g),
                          static_cast<int16_t>(b), ALPHA_OPAQUE});
  // A copy is converted so the untouched originals stay available for the three-unit comparison.
  std::vector<WorkPixel> converted = pixels;
  rgbToYcc(converted.data(), static_cast<int>(converted.size()), 1, 0);
  yccToRgb(converted.data(), static_cast<int>(converted.size()), 1, 0);
  for (size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_NEAR(converted[i].r, pixels[i].r, 3) << i;
    ASSERT_NEAR(converted[i].g, pixels[i].g, 3) << i;
    ASSERT_NEAR(converted[i].b, pixels[i].b, 3) << i;
    // Only the red floor and the blue ceiling are checked here; the clamping of the other bounds
    // is tested directly below.
    ASSERT_GE(converted[i].r, 0);
    ASSERT_LE(converted[i].b, WORK_MAX);
  }
}

// With Y = 16383 in g and both stored chroma values 7808 above the offset, red comes out near
// 16383 + 1.402 * 7808, far past the range, and must be clamped to WORK_MAX rather than wrap.
TEST(Ycc, BackwardClampsOutOfRangeResults) {
  WorkPixel p{16000, 16383, 16000, 0};  // strong positive chroma on white
  yccToRgb(&p, 1, 1, 0);
  EXPECT_EQ(p.r, WORK_MAX);
  EXPECT_EQ(p.b, WORK_MAX);
  EXPECT_GE(p.g, 0);
  // All-zero storage means the most negative chroma on black, so red and blue fall below zero and
  // clamp to 0. Green gains from both negative chroma terms and stays in range.
  WorkPixel q{0, 0, 0, 0};  // Cr = Cb = -8192 on black
  yccToRgb(&q, 1, 1, 0);
  EXPECT_EQ(q.r, 0);
  EXPECT_EQ(q.b, 0);
  EXPECT_EQ(q.g, 8669);  // trunc(0.71413624 * 8192 + 0.34413627 * 8192)
}

// The fourth argument is the verbose switch: with 0 nothing reaches stdout, and with 1 each
// direction prints exactly one line naming itself.
TEST(Ycc, AnnouncesItselfOnlyWhenVerbose) {
  WorkPixel p{1, 2, 3, 4};
  EXPECT_EQ(capturedStdout([&] { rgbToYcc(&p, 1, 1, 0); }), "");
  EXPECT_EQ(capturedStdout([&] { yccToRgb(&p, 1, 1, 0); }), "");
  EXPECT_EQ(capturedStdout([&] { rgbToYcc(&p, 1, 1, 1); }), "RGB -> YCC\n");
  EXPECT_EQ(capturedStdout([&] { yccToRgb(&p, 1, 1, 1); }), "YCC -> RGB\n");
}

}  // namespace
