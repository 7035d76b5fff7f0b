// The rectangle every aligned frame covers: exact for known shifts, and for
// turned and scaled frames as large as the largest rectangle found by
// exhaustive search, with every pixel inside really covered.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/imaging/common_cover.h"

namespace {

FrameTransform translation(double dx, double dy) {
  FrameTransform t;
  t.matrix[0][2] = dx;
  t.matrix[1][2] = dy;
  return t;
}

bool covers(const CoveringFrame& f, int x, int y) {
  const PointD p = mapPoint(f.transform, {double(x), double(y)});
  return p.x >= f.x - 1e-6 && p.y >= f.y - 1e-6 && p.x <= f.x + f.width - 1 + 1e-6 &&
         p.y <= f.y + f.height - 1 + 1e-6;
}

// Largest all-covered rectangle by exhaustive search over a coverage mask.
int64_t largestCoveredArea(const std::vector<CoveringFrame>& frames, int w, int h) {
  std::vector<int> run(static_cast<size_t>(w) * h, 0);  // covered run upward
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool all = true;
      for (const CoveringFrame& f : frames) all = all && covers(f, x, y);
      run[static_cast<size_t>(y) * w + x] = all ? (y > 0 ? run[static_cast<size_t>(y - 1) * w + x] : 0) + 1 : 0;
    }
  int64_t best = 0;
  for (int y = 0; y < h; ++y)
    for (int x0 = 0; x0 < w; ++x0) {
      int height = h;
      for (int x1 = x0; x1 < w; ++x1) {
        height = std::min(height, run[static_cast<size_t>(y) * w + x1]);
        if (height == 0) break;
        best = std::max<int64_t>(best, static_cast<int64_t>(height) * (x1 - x0 + 1));
      }
    }
  return best;
}

void expectRegion(const Region& r, int x, int y, int width, int height) {
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.width, width);
  EXPECT_EQ(r.height, height);
}

TEST(CommonCover, SameSizedUnmovedFramesCoverTheWholeCanvas) {
  const std::vector<CoveringFrame> frames = {{identityTransform(), 300, 200},
                                             {identityTransform(), 300, 200}};
  const Region r = commonCoverRegion(frames, 300, 200);
  expectRegion(r, 0, 0, 300, 200);
}

TEST(CommonCover, ShiftedFramesCutTheirEdges) {
  const int w = 300, h = 200;
  const std::vector<CoveringFrame> frames = {
      {identityTransform(), w, h}, {translation(5, 3), w, h}, {translation(-2, -4), w, h}};
  const Region r = commonCoverRegion(frames, w, h);
  // (x + 5, y + 3) inside needs x <= w - 6 and y <= h - 4; (x - 2, y - 4)
  // inside needs x >= 2 and y >= 4.
  expectRegion(r, 2, 4, w - 6 - 2 + 1, h - 4 - 4 + 1);
}

TEST(CommonCover, FractionalShiftsLoseTheWholeEdgePixel) {
  const std::vector<CoveringFrame> frames = {{translation(0.25, -0.5), 100, 80}};
  const Region r = commonCoverRegion(frames, 100, 80);
  expectRegion(r, 0, 1, 99, 79);
}

struct TurnedCase {
  std::string name;
  std::vector<FrameTransform (*)(int, int)> transforms;
};

class TurnedFrames : public testing::TestWithParam<TurnedCase> {};

// On a wide and on a tall canvas (searched on its columns), with a frame
// of the canvas's size and one smaller frame placed inside it.
TEST_P(TurnedFrames, RectangleIsCoveredAndLargest) {
  for (const auto& [w, h] : {std::pair(72, 48), std::pair(48, 72)}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    for (const bool smaller : {false, true}) {
      std::vector<CoveringFrame> frames = {{identityTransform(), w, h}};
      if (smaller) frames.push_back({identityTransform(), w - 9, h - 7, 5, 3});
      for (auto make : GetParam().transforms) frames.push_back({make(w, h), w, h});
      const Region r = commonCoverRegion(frames, w, h);
      ASSERT_GT(r.width, 0);
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
          for (const CoveringFrame& f : frames) ASSERT_TRUE(covers(f, x, y)) << x << "," << y;
      EXPECT_EQ(static_cast<int64_t>(r.width) * r.height, largestCoveredArea(frames, w, h));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, TurnedFrames,
    testing::Values(
        TurnedCase{"Turned", {[](int w, int h) { return similarityTransform(0, 0, 6, 1, w, h); }}},
        TurnedCase{"TurnedAndShrunk",
                   {[](int w, int h) { return similarityTransform(2.5, -1.5, -4, 0.96, w, h); }}},
        TurnedCase{"TwoFrames",
                   {[](int w, int h) { return similarityTransform(3.3, 1.2, 3, 1.03, w, h); },
                    [](int w, int h) { return similarityTransform(-4.1, 2.7, -2.5, 1.0, w, h); }}},
        TurnedCase{"Keystone", {[](int w, int h) {
                     const double m[3][3] = {{1, 0.02, 1.5}, {0, 1, -1}, {0.002, 0.001, 1}};
                     return transformFromMatrix(m, w, h);
                   }}}),
    [](const testing::TestParamInfo<TurnedCase>& info) { return info.param.name; });

// A smaller frame among larger ones limits the area to its own extent.
TEST(CommonCover, SmallerFrameLimitsTheAreaToItsExtent) {
  const std::vector<CoveringFrame> frames = {{identityTransform(), 752, 500},
                                             {translation(0.3, -0.2), 752, 500},
                                             {identityTransform(), 600, 400, 0, 0}};
  const Region r = commonCoverRegion(frames, 752, 500);
  expectRegion(r, 0, 1, 600, 399);
}

// A canvas millions of rows tall (strips of a scanner, say) is searched
// in one pass over its rows: a search over every pair of rows would not
// end in hours.
TEST(CommonCover, TallNarrowCanvasIsSearchedInOnePass) {
  const int w = 4, h = 3'000'000;
  const std::vector<CoveringFrame> frames = {{identityTransform(), w, h},
                                             {translation(0, 2), w, h}};
  const Region r = commonCoverRegion(frames, w, h);
  expectRegion(r, 0, 0, w, h - 2);
}

TEST(CommonCover, FramesWithNothingInCommonGiveAnEmptyRegion) {
  const std::vector<CoveringFrame> frames = {{translation(-60, 0), 50, 40}, {translation(0, 0), 50, 40}};
  const Region r = commonCoverRegion(frames, 120, 40);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.height, 0);
}

TEST(CommonCover, NoFramesLeaveTheCanvasWhole) {
  const Region r = commonCoverRegion({}, 30, 20);
  EXPECT_EQ(r.width, 30);
  EXPECT_EQ(r.height, 20);
}

}  // namespace
