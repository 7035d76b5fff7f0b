// The exposure weight curve the options dialog plots, its readout and its
// error for values too extreme to compute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "frontend/options_dialog/exposure_curve_plot.h"
#include "frontend/options_dialog/options_controller.h"
#include "frontend/util/app_error.h"
#include "tests/frontend/hook_capture.h"

namespace {

// The six sliders in the order used below: brightness, contrast, shadows, highlights, shadow floor
// and highlight floor.
const CurveSliderValues kDefaults = {0, 0, 0, 0, 1, 1};
// The floor is f = 1.2^0.1 - 1, about 0.0184. An end point, where the bell is zero, weighs f / (1
// + f), about 0.01807.
const double kDefaultEnd = (std::pow(1.2, 0.1) - 1) / std::pow(1.2, 0.1);

// Returns the first index of the largest weight.
int peakIndex(const CurveWeights& w) {
  return static_cast<int>(std::max_element(w.begin(), w.end()) - w.begin());
}

// Over 256 samples the default bell is mirror-symmetric, so its top falls between samples 127 and
// 128, and no weight exceeds 1.
TEST(ExposureCurve, DefaultIsSymmetricWithFlooredEnds) {
  const CurveWeights w = sampleExposureCurve(kDefaults);
  EXPECT_NEAR(w[0], 0.01807, 5e-6);
  EXPECT_NEAR(w[255], 0.01807, 5e-6);
  EXPECT_NEAR(w[0], kDefaultEnd, 1e-12);
  for (int i = 0; i < 128; ++i) EXPECT_NEAR(w[i], w[255 - i], 1e-12) << i;
  EXPECT_NEAR(w[127], w[128], 1e-12);
  EXPECT_GT(w[127], 0.9999);
  EXPECT_LE(*std::max_element(w.begin(), w.end()), 1.0);
}

// The bell is divided by its value at sample 127, so sample 127 becomes exactly (1 + f) / (1 + f)
// = 1.
TEST(ExposureCurve, SameValuesAsTheEngineCurve) {
  // The engine's curve at x = i/255: 16 x^2 (1-x)^2 lifted by the floor.
  const CurveWeights w = sampleExposureCurve(kDefaults);
  const double floor = std::pow(1.2, 0.1) - 1;
  for (int i : {0, 40, 64, 100, 200, 255}) {
    const double x = i / 255.0;
    const double bell = x * x * (1 - x) * (1 - x);
    const double peak = std::pow(127.0 / 255, 2) * std::pow(128.0 / 255, 2);
    EXPECT_NEAR(w[i], (bell / peak + floor) / (1 + floor), 1e-12) << i;
  }
}

TEST(ExposureCurve, BrightnessMovesThePeak) {
  // Positive brightness shifts the peak to the right, above sample 160, and negative brightness
  // shifts it to the left, below 95.
  EXPECT_GT(peakIndex(sampleExposureCurve({10, 0, 0, 0, 1, 1})), 160);
  EXPECT_LT(peakIndex(sampleExposureCurve({-10, 0, 0, 0, 1, 1})), 95);
}

// With floors of -10 the lifted ends would be negative, so they are clipped to exactly 0, and no
// sample is ever below 0.
TEST(ExposureCurve, NegativeFloorIsCutAtZero) {
  const CurveWeights w = sampleExposureCurve({0, 0, 0, 0, -10, -10});
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[255], 0.0);
  EXPECT_GT(w[128], 0.99);
  for (double v : w) EXPECT_GE(v, 0.0);
}

// The error carries a fixed code, the number -20000, its message, and the name of the drawing
// routine as its source.
TEST(ExposureCurve, TooExtremeValuesRaiseTheirError) {
  try {
    sampleExposureCurve({50, 50, 50, 0, 1, 1});
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.code(), AppErrorCode::CurveTooExtreme);
    EXPECT_EQ(e.number(), -20000);
    EXPECT_EQ(e.description(), "Curve calculation error...values too extreme to calculate!");
    EXPECT_EQ(e.source(), "drawExposureCurve");
  }
}

// The first two extreme moves are still computable. The third raises the error, which appears as
// "Error <number>", a blank line and the description, with CRLF line ends. Then all six sliders go
// back to their defaults and the curve is recomputed from them.
TEST(ExposureCurve, TooExtremeSlidersShowTheErrorAndReset) {
  MessageBoxCapture boxes;
  OptionsController ctl;
  ctl.moveSlider(OptionSlider::CurveBrightness, 50);
  ctl.moveSlider(OptionSlider::CurveContrast, 50);
  EXPECT_TRUE(boxes.texts.empty());
  ctl.moveSlider(OptionSlider::CurveShadows, 50);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Error -20000\r\n\r\nCurve calculation error...values too extreme to calculate!");
  const CurveSliderValues now = {
      ctl.state().slider(OptionSlider::CurveBrightness), ctl.state().slider(OptionSlider::CurveContrast),
      ctl.state().slider(OptionSlider::CurveShadows), ctl.state().slider(OptionSlider::CurveHighlights),
      ctl.state().slider(OptionSlider::CurveFloorShadow), ctl.state().slider(OptionSlider::CurveFloorHighlight)};
  EXPECT_EQ(now, kDefaults);
  EXPECT_NEAR(ctl.curve()[0], 0.01807, 5e-6);
}

struct ReadoutCase {
  double x;
  int index;
};

class Readout : public ::testing::TestWithParam<ReadoutCase> {};

// Maps a plot x of width 300 onto samples 0 to 255 and clamps both ends. For example, 150 gives
// 128, and 298.9, 300 and -3 stay within the range.
TEST_P(Readout, IndexStaysWithinTheCurve) {
  EXPECT_EQ(curveReadoutIndex(GetParam().x, 300), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Positions, Readout,
                         ::testing::Values(ReadoutCase{0, 0}, ReadoutCase{150, 128}, ReadoutCase{298.9, 255},
                                           ReadoutCase{299.5, 255}, ReadoutCase{300, 255},
                                           ReadoutCase{-3, 0}));

// At x equal to the plot width the readout shows sample 255, and the weight is given to four
// significant digits.
TEST(Readout, Text) {
  const CurveWeights w = sampleExposureCurve(kDefaults);
  EXPECT_EQ(curveReadoutText(w, 0, 256), "x=0, weight=0.01807");
  EXPECT_EQ(curveReadoutText(w, 256, 256), "x=255, weight=0.01807");
}

// Every sample has weight 1. The line keeps a start point, samples 0 to 14, every fifth sample
// from 15 to 240 (46 points) and samples 241 to 255. At width 512 each sample is 2 units wide, and
// with height 200 a weight of 1 is drawn 10 units below the top.
TEST(CurvePolyline, ThinsTheMiddleAndScalesToThePlot) {
  CurveWeights w{};
  w.fill(1.0);
  const auto points = curvePolyline(w, 512, 200);
  // start point, 0..14, 15..240 every fifth (46), 241..255
  EXPECT_EQ(points.size(), 1u + 15 + 46 + 15);
  EXPECT_DOUBLE_EQ(points.front().y, 10);  // weight 1 sits 5 % under the top
  EXPECT_DOUBLE_EQ(points.back().x, 255 * 2.0);
}

}  // namespace
