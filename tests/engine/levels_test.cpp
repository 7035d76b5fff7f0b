// Final levels adjustment: the lookup curve and which samples it touches.
#include "engine/imaging/levels.h"
#include "engine/imaging/pixel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

LevelsParams levels(float bp, float wp, float factor, float weight) {
  LevelsParams p;
  p.blackPoint = bp;
  p.whitePoint = wp;
  p.factor = factor;
  p.weight = weight;
  p.enabled = 1;
  return p;
}

// Runs one value through the curve as the g component of a WorkPixel.
int mapOne(int value, const LevelsParams& params) {
  WorkPixel p{0, static_cast<int16_t>(value), 0, ALPHA_OPAQUE};
  testing::internal::CaptureStdout();
  levelsAdjust(&p, LAYOUT_WORK, WORK_MAX, 1, 1, params);
  testing::internal::GetCapturedStdout();
  return p.g;
}

struct CurveCase {
  float bp, wp, factor, weight;
  int in, out;
};

class LevelsCurve : public testing::TestWithParam<CurveCase> {};

TEST_P(LevelsCurve, MapsInputToExpectedOutput) {
  const CurveCase& c = GetParam();
  EXPECT_EQ(mapOne(c.in, levels(c.bp, c.wp, c.factor, c.weight)), c.out) << "input " << c.in;
}

INSTANTIATE_TEST_SUITE_P(
    Figures, LevelsCurve,
    testing::Values(
        // Black point 0.1 and white point 0.9, straight line.
        CurveCase{0.1f, 0.9f, 1.0f, 0.5f, 0, 0}, CurveCase{0.1f, 0.9f, 1.0f, 0.5f, 1638, 0},
        CurveCase{0.1f, 0.9f, 1.0f, 0.5f, 8191, 8190},
        CurveCase{0.1f, 0.9f, 1.0f, 0.5f, 14744, 16382},
        CurveCase{0.1f, 0.9f, 1.0f, 0.5f, 14745, 16383},
        CurveCase{0.1f, 0.9f, 1.0f, 0.5f, 16383, 16383},
        // Factor 2 with weight 1 is the square root.
        CurveCase{0.0f, 1.0f, 2.0f, 1.0f, 4096, 8191},
        // Weight 0 with factor 2 is the complementary curve 1 - (1 - x)^2.
        CurveCase{0.0f, 1.0f, 2.0f, 0.0f, 8192, 12287},
        // The identity loses one level to truncation at some inputs.
        CurveCase{0.0f, 1.0f, 1.0f, 0.5f, 100, 99}, CurveCase{0.0f, 1.0f, 1.0f, 0.5f, 0, 0},
        CurveCase{0.0f, 1.0f, 1.0f, 0.5f, 16383, 16383},
        // Negative working values read as unsigned land at full scale.
        CurveCase{0.0f, 1.0f, 1.0f, 0.5f, -5, 16383},
        // White point equal to black point: a hard step.
        CurveCase{0.5f, 0.5f, 1.0f, 0.5f, 8000, 0}, CurveCase{0.5f, 0.5f, 1.0f, 0.5f, 8192, 16383},
        CurveCase{0.5f, 0.5f, 1.0f, 0.5f, 8191, 0}));

TEST(LevelsAdjust, PrintsLineWithoutEqualsAfterWp) {
  WorkPixel p{1, 2, 3, ALPHA_OPAQUE};
  testing::internal::CaptureStdout();
  levelsAdjust(&p, LAYOUT_WORK, WORK_MAX, 1, 1, levels(0.1f, 0.9f, 1.0f, 0.5f));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nPerforming levels adjustment: bp=0.10 wp0.90 f=1.00 w=0.50\n");
}

TEST(LevelsAdjust, WorkPixelsChangeColourButNotAlpha) {
  std::vector<WorkPixel> px = {{8191, 1638, 14744, ALPHA_OPAQUE}, {16383, 0, 9000, 0}};
  testing::internal::CaptureStdout();
  levelsAdjust(px.data(), LAYOUT_WORK, WORK_MAX, 2, 1, levels(0.1f, 0.9f, 1.0f, 0.5f));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(px[0].r, 8190);
  EXPECT_EQ(px[0].g, 0);
  EXPECT_EQ(px[0].b, 16382);
  EXPECT_EQ(px[0].a, ALPHA_OPAQUE);
  EXPECT_EQ(px[1].r, 16383);
  EXPECT_EQ(px[1].a, 0);
}

TEST(LevelsAdjust, EightBitLayoutsSkipAlphaAndGreyHasOneSample) {
  // RGBA 8-bit, full scale 255, black point 0.5: below half goes to 0.
  std::vector<uint8_t> rgba = {100, 200, 255, 7};
  testing::internal::CaptureStdout();
  levelsAdjust(rgba.data(), LAYOUT_RGBA8, 255, 1, 1, levels(0.5f, 1.0f, 1.0f, 0.5f));
  std::vector<uint8_t> grey = {100, 200};
  levelsAdjust(grey.data(), LAYOUT_GREY8, 255, 2, 1, levels(0.5f, 1.0f, 1.0f, 0.5f));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(rgba[0], 0);
  EXPECT_EQ(rgba[1], 145);  // (200/255 - 0.5) / 0.5 x 255, truncated
  EXPECT_EQ(rgba[2], 255);
  EXPECT_EQ(rgba[3], 7);  // alpha untouched
  EXPECT_EQ(grey[0], 0);
  EXPECT_EQ(grey[1], rgba[1]);
}

TEST(LevelsAdjust, SixteenBitRgbUsesAllThreeSamples) {
  std::vector<uint16_t> rgb = {8191, 8191, 8191, 1638, 1638, 1638};
  testing::internal::CaptureStdout();
  levelsAdjust(rgb.data(), LAYOUT_RGB16, WORK_MAX, 2, 1, levels(0.1f, 0.9f, 1.0f, 0.5f));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(rgb, (std::vector<uint16_t>{8190, 8190, 8190, 0, 0, 0}));
}

TEST(LevelsAdjust, ExtremeFactorsStayInRange) {
  // A negative factor sends the power curve to infinity at 0; the table
  // must still hold values within full scale.
  for (float factor : {-1.0f, 0.0f, 1e-6f, 1e6f}) {
    std::vector<WorkPixel> px = {{0, 1, 16383, 1}, {8000, -1, 32767, 1}};
    testing::internal::CaptureStdout();
    levelsAdjust(px.data(), LAYOUT_WORK, WORK_MAX, 2, 1, levels(0.0f, 1.0f, factor, 0.5f));
    testing::internal::GetCapturedStdout();
    for (const WorkPixel& p : px)
      for (int v : {p.r, p.g, p.b}) {
        EXPECT_GE(v, 0) << "factor " << factor;
        EXPECT_LE(v, WORK_MAX) << "factor " << factor;
      }
  }
}

}  // namespace
