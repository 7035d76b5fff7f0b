// Highlight/shadow preservation: channel statistics, the shift and scale,
// channel 0 deciding, and no clamping afterwards.
#include "engine/imaging/preservation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ConstrainChannels : public testing::Test {
 protected:
  // constrainChannels over all of px at the given strength.
  void constrain(std::vector<WorkPixel>& px, float strength) {
    settings_.strength = strength;
    constrainChannels(px.data(), px.size(), settings_);
  }
  PreservationSettings settings_;  // RGB, silent
};

// Value of v after the engine's shift and scale (truncated toward zero).
int corrected(int v, int shift, float scale) {
  return static_cast<int>(static_cast<double>(v + shift) * static_cast<double>(scale));
}

// Three covered pixels whose g values span -500..17000.
std::vector<WorkPixel> spanImage() {
  return {{1000, -500, 1000, ALPHA_OPAQUE},
          {1000, 8000, 1000, ALPHA_OPAQUE},
          {1000, 17000, 1000, ALPHA_OPAQUE}};
}

TEST_F(ConstrainChannels, FullStrengthMapsRangeOntoWorkingRange) {
  std::vector<WorkPixel> px = spanImage();
  constrain(px, 1.0f);
  EXPECT_EQ(px[0].g, 0);
  EXPECT_EQ(px[1].g, static_cast<int>((8000 + 500) * (16383.0f / 17500.0f)));
  EXPECT_EQ(px[2].g, 16382);  // the float scale times 17500 lies below 16383
  // r and b lie within range but take g's shift and scale, so the hue
  // stays.
  EXPECT_EQ(px[0].r, corrected(1000, 500, 16383.0f / 17500.0f));
  EXPECT_EQ(px[2].b, corrected(1000, 500, 16383.0f / 17500.0f));
  EXPECT_EQ(px[0].a, ALPHA_OPAQUE);
}

TEST_F(ConstrainChannels, PartialStrengthLeavesValuesOutsideRange) {
  std::vector<WorkPixel> px = spanImage();
  constrain(px, 0.1f);
  EXPECT_EQ(px[0].g, -446);
  EXPECT_EQ(px[2].g, 16935);
}

TEST_F(ConstrainChannels, PrintsStatisticsAtVerbosityOne) {
  settings_.verbosity = 1;
  settings_.colorspace = 0;
  std::vector<WorkPixel> px = spanImage();
  testing::internal::CaptureStdout();
  constrain(px, 1.0f);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Constrain: colorspace=0, preservationStrength=1.000\n"
            "Channel 0, min/max Vals = -500/17000, black/white Vals = -500/17000,  "
            "shift/scale = 500/0.93617\n"
            "Channel 1, min/max Vals = 1000/1000, black/white Vals = 0/16383,  "
            "shift/scale = 0/1.00000\n"
            "Channel 2, min/max Vals = 1000/1000, black/white Vals = 0/16383,  "
            "shift/scale = 0/1.00000\n");
}

TEST_F(ConstrainChannels, SilentAtVerbosityZero) {
  settings_.verbosity = 0;
  std::vector<WorkPixel> px = spanImage();
  testing::internal::CaptureStdout();
  constrain(px, 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ConstrainChannels, ChannelZeroInRangeLeavesImageUnchanged) {
  // r reaches 20000 and b -3000, but g stays within 0..16383.
  std::vector<WorkPixel> px = {{20000, 0, -3000, ALPHA_OPAQUE}, {0, 16383, 0, ALPHA_OPAQUE}};
  const std::vector<WorkPixel> before = px;
  constrain(px, 1.0f);
  for (size_t i = 0; i < px.size(); ++i) {
    EXPECT_EQ(px[i].r, before[i].r);
    EXPECT_EQ(px[i].g, before[i].g);
    EXPECT_EQ(px[i].b, before[i].b);
  }
}

// Pixels whose r reaches 20000 and whose g spans -500..17000.
std::vector<WorkPixel> redOvershoot() {
  return {{20000, -500, 0, ALPHA_OPAQUE}, {0, 17000, 0, ALPHA_OPAQUE}};
}

TEST_F(ConstrainChannels, RgbChannelsAllTakeChannelZeroCorrection) {
  settings_.colorspace = 0;
  std::vector<WorkPixel> px = redOvershoot();
  constrain(px, 1.0f);
  const float scale = 16383.0f / 17500.0f;
  // r keeps its overshoot (no clamping follows), scaled like g.
  EXPECT_EQ(px[0].r, corrected(20000, 500, scale));
  EXPECT_EQ(px[0].b, corrected(0, 500, scale));
  EXPECT_EQ(px[1].r, corrected(0, 500, scale));
  // Equal shift and scale keep the differences between channels in
  // proportion.
  EXPECT_NEAR(px[0].r - px[0].b, 20000 * scale, 1.0);
}

TEST_F(ConstrainChannels, YccChannelsKeepTheirOwnCorrection) {
  settings_.colorspace = 1;
  std::vector<WorkPixel> px = redOvershoot();
  constrain(px, 1.0f);
  EXPECT_EQ(px[0].g, 0);
  // r: black 0, white 20000, scale 16383/20000; b: within range.
  EXPECT_EQ(px[0].r, corrected(20000, 0, 16383.0f / 20000.0f));
  EXPECT_LE(px[0].r, 16383);
  EXPECT_EQ(px[0].b, 0);
  EXPECT_EQ(px[1].b, 0);
}

TEST_F(ConstrainChannels, UncoveredPixelsIgnoredForStatisticsButCorrected) {
  std::vector<WorkPixel> px = {{0, -500, 0, ALPHA_OPAQUE},
                               {0, 17000, 0, ALPHA_OPAQUE},
                               {0, -30000, 0, 0}};
  constrain(px, 1.0f);
  EXPECT_EQ(px[0].g, 0);  // -30000 did not move the black value
  EXPECT_EQ(px[2].g, static_cast<int>((-30000 + 500) * (16383.0f / 17500.0f)));
  EXPECT_EQ(px[2].a, 0);
}

TEST_F(ConstrainChannels, NoCoveredPixelsChangesNothing) {
  std::vector<WorkPixel> px = {{-100, -100, 20000, 0}};
  constrain(px, 1.0f);
  EXPECT_EQ(px[0].g, -100);
  EXPECT_EQ(px[0].b, 20000);
}

TEST_F(ConstrainChannels, StrengthZeroChangesNothing) {
  std::vector<WorkPixel> px = spanImage();
  constrain(px, 0.0f);
  EXPECT_EQ(px[0].g, -500);
  EXPECT_EQ(px[2].g, 17000);
}

}  // namespace
