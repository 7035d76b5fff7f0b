// Soft shoulders at the ends of the working range: values inside the range
// away from its ends keep their place, small overshoots end inside the
// range in order, hues stay.
#include "engine/imaging/range_shoulders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kWidth = WORK_MAX / 32;  // the default shoulder
constexpr int kKnee = WORK_MAX - kWidth;

WorkPixel grey(int v) {
  const auto s = static_cast<int16_t>(v);
  return {s, s, s, ALPHA_OPAQUE};
}

struct GreyCase {
  const char* name;
  int in, out;
};

class RangeShoulderGrey : public ::testing::TestWithParam<GreyCase> {};

TEST_P(RangeShoulderGrey, BendsOnlyTheEnds) {
  const GreyCase& c = GetParam();
  for (int colorspace : {0, 1}) {
    WorkPixel p = grey(c.in);
    bendRangeShoulders(&p, 1, {colorspace});
    EXPECT_EQ(p.g, c.out) << "colorspace " << colorspace;
    if (colorspace == 0) {
      EXPECT_EQ(p.r, c.out);
    }
    EXPECT_EQ(p.a, ALPHA_OPAQUE);
  }
}

// Top: v -> v - (v - knee)^2 / (4 width) up to knee + 2 width; the bottom
// mirrors it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeShoulderGrey,
    ::testing::Values(GreyCase{"MidGrey", 8192, 8192}, GreyCase{"AtTheKnee", kKnee, kKnee},
                      GreyCase{"TopOfTheRange", WORK_MAX, WORK_MAX - kWidth / 4},
                      GreyCase{"EndOfTheShoulder", WORK_MAX + kWidth, WORK_MAX},
                      GreyCase{"FarBeyond", 30000, WORK_MAX},
                      GreyCase{"Black", 0, kWidth / 4},
                      GreyCase{"BelowBlack", -kWidth, 0},
                      GreyCase{"AtTheLowKnee", kWidth, kWidth}),
    [](const ::testing::TestParamInfo<GreyCase>& info) { return std::string(info.param.name); });

TEST(RangeShoulders, OvershootsKeepTheirOrder) {
  std::vector<WorkPixel> ramp;
  for (int v = kKnee - 10; v <= WORK_MAX + kWidth; v += 7) ramp.push_back(grey(v));
  bendRangeShoulders(ramp.data(), ramp.size(), {});
  for (size_t i = 1; i < ramp.size(); ++i) {
    EXPECT_GE(ramp[i].g, ramp[i - 1].g);
    EXPECT_LE(ramp[i].g, WORK_MAX);
  }
  EXPECT_GT(ramp[ramp.size() - 2].g, ramp[ramp.size() / 2].g) << "the top end is not flat";
}

TEST(RangeShoulders, BrightColourKeepsItsRatiosAndUncoveredPixelsStay) {
  std::vector<WorkPixel> pixels{{18000, 9000, 4500, ALPHA_OPAQUE}, {20000, 20000, 20000, 0}};
  bendRangeShoulders(pixels.data(), pixels.size(), {});
  const WorkPixel& p = pixels[0];
  EXPECT_LE(p.r, WORK_MAX);
  EXPECT_NEAR(p.g * 2.0, p.r, 2.0);
  EXPECT_NEAR(p.b * 4.0, p.r, 4.0);
  EXPECT_EQ(pixels[1].r, 20000) << "a pixel without data is left alone";
}

TEST(RangeShoulders, YccBendsLumaOnly) {
  WorkPixel p{12000, WORK_MAX + kWidth / 2, 3000, ALPHA_OPAQUE};
  bendRangeShoulders(&p, 1, {1});
  EXPECT_EQ(p.r, 12000);
  EXPECT_EQ(p.b, 3000);
  EXPECT_LT(p.g, WORK_MAX);
  EXPECT_GT(p.g, kKnee);
}

}  // namespace
