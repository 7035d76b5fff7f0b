// The tone curves of ghost removal: the reference's values in another
// frame's tones, from the frames' histograms, and how steep they are.
#include "engine/fusion/ghost_tone_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 128, kHeight = 64;

// A ramp over the whole range (a little blue added), times numerator /
// denominator and clipped: one frame of a bracket.
std::shared_ptr<const GhostSample> rampFrame(int numerator, int denominator) {
  auto s = std::make_shared<GhostSample>();
  s->width = kWidth;
  s->height = kHeight;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int base = (y * kWidth + x) * WORK_MAX / (kWidth * kHeight - 1);
      auto scaled = [&](int v) { return static_cast<int16_t>(std::min(v * numerator / denominator, WORK_MAX)); };
      s->pixels.push_back(WorkPixel{scaled(base), scaled(base), scaled(std::min(base + 100, WORK_MAX)), ALPHA_OPAQUE});
    }
  return s;
}

TEST(GhostToneCurve, MapsTheReferenceIntoEachFramesExposure) {
  const auto dark = rampFrame(1, 2), reference = rampFrame(1, 1), bright = rampFrame(2, 1);
  const std::vector<ToneCurve> curves =
      toneCurvesFromReference({dark.get(), reference.get(), bright.get()}, 1);
  ASSERT_EQ(curves.size(), 3u);
  const struct {
    int frame;
    int value;
    int expected;  // the frame's value at the reference's value
  } rows[] = {
      {0, 4000, 2000}, {0, 12000, 6000},  // a darker frame halves
      {2, 2000, 4000}, {2, 6000, 12000},  // a brighter one doubles
      {2, 12000, WORK_MAX},               // and clips
      {1, 7777, 7777},                    // the reference is itself
  };
  for (const auto& row : rows)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(curves[static_cast<size_t>(row.frame)].map(c, row.value), row.expected, 48)
          << "frame " << row.frame << " value " << row.value << " channel " << c;
}

TEST(GhostToneCurve, SteepnessIsTheExposureRatio) {
  const auto dark = rampFrame(1, 4), reference = rampFrame(1, 1), bright = rampFrame(4, 1);
  const std::vector<ToneCurve> curves =
      toneCurvesFromReference({dark.get(), reference.get(), bright.get()}, 1);
  // In 1/256: a quarter, one, four.
  EXPECT_NEAR(curves[0].steepness(1, 8000), 64, 8);
  EXPECT_NEAR(curves[1].steepness(1, 8000), 256, 1);
  EXPECT_NEAR(curves[2].steepness(1, 2000), 1024, 64);
  // Where the brighter frame clips, its curve is flat.
  EXPECT_EQ(curves[2].steepness(1, 8000), 0);
}

}  // namespace
