// The consistency weights of ghost removal at the weight stage: a moved
// frame loses its weight where it shows moving content, at every level,
// and keeps every other weight exactly; the reference never drops to 0
// where something moved.
#include "engine/fusion/ghost_weights.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/imaging/pyramid_filters.h"

namespace {

constexpr int kWidth = 96, kHeight = 64, kLevels = 5;

// A grey ramp with a dark square at (squareX, 24), 12 pixels wide, times
// the frame's exposure factor.
std::shared_ptr<const GhostSample> frame(int factor, int squareX) {
  auto s = std::make_shared<GhostSample>();
  s->width = kWidth;
  s->height = kHeight;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool square = x >= squareX && x < squareX + 12 && y >= 24 && y < 36;
      const auto v = static_cast<int16_t>((square ? 300 : 1500 + x * 30) * factor);
      s->pixels.push_back(WorkPixel{v, v, v, ALPHA_OPAQUE});
    }
  return s;
}

ImageList bracket() {
  ImageList list = createImageList(3);
  const int squares[3] = {8, 42, 76};
  for (int i = 0; i < 3; ++i) {
    addImage(list, "f" + std::to_string(i), KIND_INPUT, SCALE_FULL);
    list[i].shot = i;
    list[i].exposure = 1 << i;
    list[i].ghostSample = frame(1 << i, squares[i]);
  }
  return list;
}

// Weights of one whole level after apply, all starting at `start`.
std::vector<uint16_t> appliedLevel(const GhostWeights& g, int image, int level, uint16_t start) {
  const LevelDims dims = levelSize(kWidth, kHeight, level);
  std::vector<uint16_t> w(static_cast<size_t>(dims.width) * static_cast<size_t>(dims.height), start);
  g.apply(image, level, 0, dims.height, w.data());
  return w;
}

TEST(GhostWeights, MovedFrameLosesItsWeightOnlyWhereItMoved) {
  const ImageList list = bracket();
  const GhostWeights g(DeghostSettings{DEGHOST_MEDIUM, 0, ""}, list, kWidth, kHeight, kLevels);
  ASSERT_EQ(g.reference(), 1) << "no clipping: the middle exposure";
  EXPECT_TRUE(g.moves(0));
  EXPECT_FALSE(g.moves(1));
  EXPECT_TRUE(g.moves(2));
  const std::vector<uint16_t> level0 = appliedLevel(g, 0, 0, 1000);
  auto at = [&](int x, int y) { return level0[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)]; };
  EXPECT_EQ(at(13, 30), 0) << "its own square";
  EXPECT_EQ(at(47, 30), 0) << "the reference's square";
  EXPECT_EQ(at(30, 5), 1000) << "static: exactly as before";
  EXPECT_EQ(at(90, 60), 1000);
  // Every coarser level still takes the weight away at the square.
  for (int level = 1; level < kLevels; ++level) {
    const LevelDims dims = levelSize(kWidth, kHeight, level);
    const std::vector<uint16_t> w = appliedLevel(g, 0, level, 1000);
    const int x = 13 >> level, y = 30 >> level;
    EXPECT_EQ(w[static_cast<size_t>(y) * dims.width + static_cast<size_t>(x)], 0) << "level " << level;
  }
}

TEST(GhostWeights, ReferenceKeepsItsWeightsAndNeverFallsToZeroWhereSomethingMoved) {
  const ImageList list = bracket();
  const GhostWeights g(DeghostSettings{DEGHOST_MEDIUM, 0, ""}, list, kWidth, kHeight, kLevels);
  const std::vector<uint16_t> kept = appliedLevel(g, 1, 0, 777);
  for (uint16_t w : kept) ASSERT_EQ(w, 777);
  const std::vector<uint16_t> zero = appliedLevel(g, 1, 0, 0);
  EXPECT_EQ(zero[static_cast<size_t>(30) * kWidth + 47], 1);
  EXPECT_EQ(zero[static_cast<size_t>(5) * kWidth + 30], 0);
}

TEST(GhostWeights, ReferenceByInputPosition) {
  const ImageList list = bracket();
  const GhostWeights g(DeghostSettings{DEGHOST_MEDIUM, 3, ""}, list, kWidth, kHeight, kLevels);
  EXPECT_EQ(g.reference(), 2);
  EXPECT_FALSE(g.moves(2));
  EXPECT_TRUE(g.moves(1));
}

}  // namespace
