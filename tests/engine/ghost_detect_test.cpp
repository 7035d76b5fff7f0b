// The stages of motion detection: the reference rule, the tone mapping
// between exposures, and detection on small samples.
#include "engine/fusion/ghost_detect.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A sample of width x 1 pixels whose grey values come from value(x).
template <typename Fn>
GhostSample greySample(int width, Fn value) {
  GhostSample s;
  s.width = width;
  s.height = 1;
  for (int x = 0; x < width; ++x) {
    const auto v = static_cast<int16_t>(value(x));
    s.pixels.push_back(WorkPixel{v, v, v, ALPHA_OPAQUE});
  }
  return s;
}

// `clipped` counts the pixels at WORK_MAX in each 100-pixel frame. `expected` is an index into the
// list, not into exposure order.
struct ReferenceCase {
  const char* name;
  std::vector<int> clipped;  // clipped pixels of each frame, list order
  std::vector<double> exposures;
  int expected;
};

class ReferenceRule : public ::testing::TestWithParam<ReferenceCase> {};

// Fewest clipped pixels wins; a tie goes to the middle exposure, the darker of the two middles for
// an even count. For {40,10,30,20}, the sorted order 10,20,30,40 gives middles 20 and 30, so 20
// wins, at index 3.
TEST_P(ReferenceRule, FewestClippedThenNearestTheMiddle) {
  const ReferenceCase& c = GetParam();
  std::vector<GhostSample> samples;
  for (int clipped : c.clipped)
    samples.push_back(greySample(100, [&](int x) { return x < clipped ? WORK_MAX : 8000; }));
  std::vector<const GhostSample*> views;
  // These pointers are valid only while `samples` stops growing, because push_back may move its
  // elements.
  for (const GhostSample& s : samples) views.push_back(&s);
  EXPECT_EQ(chooseGhostReference(views, c.exposures), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceRule,
    ::testing::Values(
        ReferenceCase{"TieOfThreeGoesToTheMiddle", {0, 0, 0}, {10, 20, 30}, 1},
        ReferenceCase{"MiddleByExposureNotByListOrder", {0, 0, 0}, {30, 10, 20}, 2},
        ReferenceCase{"TieOfFourGoesToTheDarkerMiddle", {0, 0, 0, 0}, {40, 10, 30, 20}, 3},
        ReferenceCase{"FewestClippedWins", {5, 9, 2}, {10, 20, 30}, 2},
        ReferenceCase{"TieAmongTheFewest", {7, 3, 3, 8, 3}, {10, 20, 30, 40, 50}, 2}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

// Counts green values in bins of 16 (g >> 4), then sums them in place, so counts[i] holds the
// pixels whose green lies below (i + 1) * 16.
std::vector<uint32_t> cumulative(const GhostSample& s) {
  std::vector<uint32_t> counts(ToneMapping::kBins, 0);
  for (const WorkPixel& p : s.pixels) ++counts[static_cast<size_t>(p.g >> 4)];
  for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
  return counts;
}

// The samples are grey, so the same green curve stands in for all three channels.
ToneMapping mappingOf(const GhostSample& source, const GhostSample& target) {
  const std::vector<uint32_t> s[3] = {cumulative(source), cumulative(source), cumulative(source)};
  const std::vector<uint32_t> t[3] = {cumulative(target), cumulative(target), cumulative(target)};
  return ToneMapping(s, t);
}

TEST(ToneMapping, FollowsTheExposureRatio) {
  // Dark values run 0..7998 and bright values 0..15996, so a dark value v should map to about 2v.
  // The low-to-high range must contain 2v and stay under 80 wide.
  const GhostSample dark = greySample(4000, [](int x) { return x * 2; });
  const GhostSample bright = greySample(4000, [](int x) { return x * 4; });
  const ToneMapping up = mappingOf(dark, bright);
  for (int v : {400, 2000, 6000}) {
    EXPECT_LE(up.low(1, v), 2 * v) << v;
    EXPECT_GE(up.high(1, v), 2 * v) << v;
    EXPECT_LT(up.high(1, v) - up.low(1, v), 80) << v;
  }
}

TEST(ToneMapping, ClippedValuesStandForEverythingAbove) {
  // The bright frame clips the upper half of the dark frame's values.
  const GhostSample dark = greySample(4000, [](int x) { return x * 2; });
  // The dark frame reaches 7998. Every dark value from about 4200 up lands on the clipped bright
  // value, so its range must stretch from there to the top.
  const GhostSample bright = greySample(4000, [](int x) { return std::min(x * 8, WORK_MAX); });
  const ToneMapping down = mappingOf(bright, dark);
  EXPECT_LE(down.low(1, WORK_MAX), 4200);
  EXPECT_GE(down.high(1, WORK_MAX), 7900);
}

TEST(DetectMotion, FindsTheMovedPixelsOnly) {
  auto frame = [](int factor, int movedAt) {
    GhostSample s;
    s.width = 64;
    s.height = 8;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 64; ++x) {
        // A 10-pixel square of 600 starting at movedAt sits on a ramp of 2000 + 40x, then is
        // scaled by the frame's factor and clipped.
        const int scene = x >= movedAt && x < movedAt + 10 ? 600 : 2000 + x * 40;
        const auto v = static_cast<int16_t>(std::min(scene * factor, WORK_MAX));
        s.pixels.push_back(WorkPixel{v, v, v, ALPHA_OPAQUE});
      }
    return s;
  };
  // The squares start at 4, 27 and 50 under factors 1, 2 and 4, so the middle frame, b, is the one
  // expected to act as reference.
  const GhostSample a = frame(1, 4), b = frame(2, 27), c = frame(4, 50);
  const MotionMasks masks = detectMotion({&a, &b, &c}, {1, 2, 4}, 1, 2);
  ASSERT_EQ(masks.moving.size(), 3u);
  EXPECT_TRUE(masks.moving[1].empty()) << "the reference never moves";
  // Each other frame differs where its own square is and where the
  // reference's is (the reference's edges a pixel or two off count as
  // agreeing), and nowhere else.
  for (int k : {0, 2}) {
    // Each non-reference mask holds one byte per pixel of the 64 x 8 frame.
    ASSERT_EQ(masks.moving[static_cast<size_t>(k)].size(), 64u * 8u);
    const int own = k == 0 ? 4 : 50;
    for (int x = 0; x < 64; ++x) {
      // Inside the frame's own square and the reference's (27..36), each trimmed by 2 pixels on
      // both sides, the mask must be set.
      const bool square = (x >= own + 2 && x < own + 8) || (x >= 29 && x < 35);
      // Outside these spans, widened by 3 pixels on each side of the two squares, the mask must be
      // clear; the pixels in between may go either way.
      const bool near = (x >= own - 3 && x < own + 13) || (x >= 24 && x < 40);
      // Row 3 is checked as a row away from the top and bottom edges.
      const uint8_t found = masks.moving[static_cast<size_t>(k)][static_cast<size_t>(3 * 64 + x)];
      if (square) {
        EXPECT_EQ(found, 1) << "frame " << k << " x " << x;
      }
      if (!near) {
        EXPECT_EQ(found, 0) << "frame " << k << " x " << x;
      }
    }
  }
}

}  // namespace
