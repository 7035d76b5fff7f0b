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

// Bends v as one pixel among many mid-grey ones (a picture of ordinary tones,
// so the bottom shoulder keeps its full width); returns the bent pixel.
WorkPixel bentAmongMidGrey(WorkPixel p, const RangeShoulderSettings& settings) {
  std::vector<WorkPixel> picture(100, grey(8192));
  picture[37] = p;
  bendRangeShoulders(picture.data(), picture.size(), settings);
  return picture[37];
}

struct GreyCase {
  const char* name;
  int in, out;
};

class RangeShoulderGrey : public ::testing::TestWithParam<GreyCase> {};

TEST_P(RangeShoulderGrey, BendsOnlyTheEnds) {
  const GreyCase& c = GetParam();
  for (int colorspace : {0, 1}) {
    RangeShoulderSettings settings;
    settings.colorspace = colorspace;
    const WorkPixel p = bentAmongMidGrey(grey(c.in), settings);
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
  RangeShoulderSettings ycc;
  ycc.colorspace = 1;
  const WorkPixel p = bentAmongMidGrey({12000, WORK_MAX + kWidth / 2, 3000, ALPHA_OPAQUE}, ycc);
  EXPECT_EQ(p.r, 12000);
  EXPECT_EQ(p.b, 3000);
  EXPECT_LT(p.g, WORK_MAX);
  EXPECT_GT(p.g, kKnee);
}

// A picture whose deep shadows fill much of it gets a narrower bottom
// shoulder, so that their detail is not flattened; the top keeps its width.
struct ShadowCase {
  const char* name;
  int shadow;         // the shadows' value
  int shadowPercent;  // their share of the picture
  int bottomWidth;    // the shoulder width that leads to
};

class RangeShoulderShadows : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(RangeShoulderShadows, BottomNarrowsWhenShadowsFillThePicture) {
  const ShadowCase& c = GetParam();
  for (int colorspace : {0, 1}) {
    const int probe = c.shadow;
    std::vector<WorkPixel> picture(200, grey(8192));
    for (int i = 0; i < 2 * c.shadowPercent; ++i) picture[static_cast<size_t>(i)] = grey(probe);
    picture.back() = grey(WORK_MAX);
    RangeShoulderSettings settings;
    settings.colorspace = colorspace;
    bendRangeShoulders(picture.data(), picture.size(), settings);
    const int w = c.bottomWidth;
    const int expected = probe < w ? probe + (w - probe) * (w - probe) / (4 * w) : probe;
    EXPECT_EQ(picture[0].g, expected) << "colorspace " << colorspace;
    EXPECT_EQ(picture.back().g, WORK_MAX - kWidth / 4) << "the top keeps its full width";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeShoulderShadows,
                         ::testing::Values(ShadowCase{"FewShadows", kWidth / 8, 5, kWidth},
                                           ShadowCase{"AtTheLimit", kWidth / 8, 10, kWidth},
                                           ShadowCase{"JustAboveTheLimit", kWidth / 8, 11, kWidth / 4},
                                           ShadowCase{"InTheOuterHalf", kWidth * 3 / 4, 30, kWidth / 2},
                                           ShadowCase{"DeepAndMany", kWidth / 8, 60, kWidth / 4}),
                         [](const ::testing::TestParamInfo<ShadowCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
