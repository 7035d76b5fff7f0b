// The one-channel enlargement of weight maps gives exactly what the
// four-channel level enlargement gives in its first channel, with holes,
// wrapped edges and odd sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/imaging/plane_expand.h"
#include "engine/imaging/pyramid_filters.h"

namespace {

// Each case gives the fine size; the coarse size comes from levelSize on it. The hole share is a
// bernoulli probability, so 0.0 gives no holes and 1.0 makes every coarse pixel empty, as in the
// 31 x 17 case.
struct ExpandCase {
  int fineWidth, fineHeight;
  double holes;  // share of coarse pixels without data
  bool wrap360;
  // Upper bound of the uniform draw of coarse values; the cases use 255, 16383 and 32767, the
  // int16 maximum.
  int top;  // largest value
};

class PlaneExpand : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(PlaneExpand, MatchesLevelExpansionBitForBit) {
  const ExpandCase c = GetParam();
  const LevelDims cd = levelSize(c.fineWidth, c.fineHeight, 1);
  const size_t coarsePixels = static_cast<size_t>(cd.width) * static_cast<size_t>(cd.height);
  const size_t finePixels = static_cast<size_t>(c.fineWidth) * static_cast<size_t>(c.fineHeight);
  // Seeded from the size so each case draws the same data on every run, e.g. 97 x 33 gives seed
  // 97033.
  std::mt19937 rng(static_cast<unsigned>(c.fineWidth * 1000 + c.fineHeight));
  std::uniform_int_distribution<int> value(0, c.top);
  std::bernoulli_distribution hole(c.holes);
  std::vector<WorkPixel> coarse(coarsePixels);
  std::vector<int16_t> plane(coarsePixels);
  for (size_t i = 0; i < coarsePixels; ++i) {
    const auto v = static_cast<int16_t>(value(rng));
    const bool empty = hole(rng);
    // The value goes in r with g and b zero. An empty pixel gets value and alpha 0, so expandLevel
    // sees it as a hole, while the plane marks the same pixel with kNoValue.
    coarse[i] = WorkPixel{static_cast<int16_t>(empty ? 0 : v), 0, 0,
                          static_cast<int16_t>(empty ? 0 : ALPHA_OPAQUE)};
    plane[i] = empty ? kNoValue : v;
  }
  std::vector<WorkPixel> expected(finePixels);
  expandLevel(coarse.data(), c.fineWidth, c.fineHeight, expected.data(), PIXELS_COPY, c.wrap360);
  // Prefilled with 12345 so that a pixel expandPlane leaves unwritten is unlikely to match.
  std::vector<int16_t> fine(finePixels, 12345);
  expandPlane(plane.data(), c.fineWidth, c.fineHeight, fine.data(), c.wrap360);
  for (size_t i = 0; i < finePixels; ++i) {
    // Where the level expansion leaves alpha 0 the plane must give kNoValue; anywhere else it must
    // equal the r channel.
    const int16_t want = expected[i].a == 0 ? kNoValue : expected[i].r;
    ASSERT_EQ(fine[i], want) << "pixel " << i % c.fineWidth << "," << i / c.fineWidth;
  }
}

// Any range of fine rows made from just the coarse rows it reads agrees
// with the whole enlargement: the weights of a band of the blend are made
// this way.
TEST(PlaneExpandRows, AnyRangeFromItsCoarseRowsMatchesTheWhole) {
  for (const int fineHeight : {1, 2, 7, 16, 33}) {
    const int fineWidth = 21;
    const LevelDims cd = levelSize(fineWidth, fineHeight, 1);
    std::mt19937 rng(static_cast<unsigned>(fineHeight));
    std::uniform_int_distribution<int> value(0, 16383);
    std::bernoulli_distribution hole(0.2);
    std::vector<int16_t> coarse(static_cast<size_t>(cd.width) * cd.height);
    for (int16_t& v : coarse) v = hole(rng) ? kNoValue : static_cast<int16_t>(value(rng));
    for (const bool wrap : {false, true}) {
      std::vector<int16_t> whole(static_cast<size_t>(fineWidth) * fineHeight);
      expandPlane(coarse.data(), fineWidth, fineHeight, whole.data(), wrap);
      // Every non-empty range begin..end is tried, e.g. 33 * 34 / 2 = 561 ranges for height 33,
      // for each wrap setting.
      for (int begin = 0; begin < fineHeight; ++begin)
        for (int end = begin + 1; end <= fineHeight; ++end) {
          // The span's first coarse row and row count must lie inside the coarse image for every
          // range, including the first and last rows.
          const RowSpan span = coarseRowsFor(begin, end, fineHeight);
          ASSERT_GE(span.first, 0);
          ASSERT_LE(span.first + span.count, cd.height);
          // Only the span's rows, so a row read outside it would show.
          std::vector<int16_t> part(coarse.begin() + static_cast<long>(span.first) * cd.width,
                                    coarse.begin() + static_cast<long>(span.first + span.count) * cd.width);
          // One extra fine row of 777 sits after the range so that a write past end shows up.
          std::vector<int16_t> fine(static_cast<size_t>(end - begin) * fineWidth + fineWidth, 777);
          expandPlaneRows(part.data(), span, fineWidth, fineHeight, fine.data(), begin, end, wrap);
          for (size_t i = 0; i < static_cast<size_t>(end - begin) * fineWidth; ++i)
            ASSERT_EQ(fine[i], whole[static_cast<size_t>(begin) * fineWidth + i])
                << "rows " << begin << ".." << end << " of " << fineHeight << ", pixel " << i;
          ASSERT_EQ(fine[static_cast<size_t>(end - begin) * fineWidth], 777) << "wrote past its rows";
        }
    }
  }
}

// The cases cover even and odd sizes (64 x 48, 65 x 47), single-pixel sides (1 x 1, 1 x 9), a wide
// short image (300 x 5) and hole shares from 0 to all.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PlaneExpand,
    ::testing::Values(ExpandCase{64, 48, 0.0, false, 16383}, ExpandCase{65, 47, 0.0, false, 16383},
                      ExpandCase{1, 1, 0.0, false, 16383}, ExpandCase{1, 9, 0.0, true, 16383},
                      ExpandCase{2, 3, 0.0, true, 32767}, ExpandCase{97, 33, 0.3, false, 16383},
                      ExpandCase{97, 33, 0.3, true, 32767}, ExpandCase{40, 40, 0.9, false, 255},
                      ExpandCase{31, 17, 1.0, true, 16383}, ExpandCase{300, 5, 0.05, true, 16383}));

}  // namespace
