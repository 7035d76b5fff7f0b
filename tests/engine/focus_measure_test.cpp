// The block focus energy against its definition computed pixel by pixel:
// covered rows, holes next to covered pixels, image borders, blocks cut
// by the border.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/imaging/focus_measure.h"

namespace {

// Block index is x >> shift, so shift 2 makes 4 x 4 blocks and shift 0 makes one-pixel blocks.
struct EnergyCase {
  int width, height, shift;
  double holes;  // share of uncovered pixels
};

class BlockEnergy : public ::testing::TestWithParam<EnergyCase> {};

TEST_P(BlockEnergy, MatchesThePixelByPixelDefinition) {
  const EnergyCase c = GetParam();
  // The seed comes from the case's numbers, so each case draws the same image on every run.
  std::mt19937 rng(static_cast<unsigned>(c.width * 131 + c.height * 7 + c.shift));
  std::uniform_int_distribution<int> value(0, 16383);
  std::bernoulli_distribution hole(c.holes);
  std::vector<uint16_t> image(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
  // About a share `holes` of pixels become kNoGrey; the rest take values up to 16383.
  for (uint16_t& v : image) v = hole(rng) ? kNoGrey : static_cast<uint16_t>(value(rng));
  auto at = [&](int x, int y) { return image[static_cast<size_t>(y) * c.width + x]; };

  // The reference indexes with x >> shift, so the grid must count partly covered blocks. For
  // example, width 67 with shift 2 has last pixel 66 in column 16 and needs 17 columns.
  const BlockGrid grid = blockGrid(c.width, c.height, c.shift);
  std::vector<int64_t> wantEnergy(static_cast<size_t>(grid.width) * grid.height, 0);
  std::vector<int64_t> greySum(wantEnergy.size(), 0), covered(wantEnergy.size(), 0);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const int v = at(x, y);
      if (v == kNoGrey) continue;
      // A neighbour that is outside the image or a hole is replaced by the pixel's own value, so
      // its side adds nothing. For v = 10 with left 4 and right 6, the horizontal term is |20 - 4
      // - 6| = 10.
      auto near = [&](int nx, int ny) {
        if (nx < 0 || ny < 0 || nx >= c.width || ny >= c.height || at(nx, ny) == kNoGrey) return v;
        return static_cast<int>(at(nx, ny));
      };
      const int64_t ml = std::abs(2 * v - near(x - 1, y) - near(x + 1, y)) +
                         std::abs(2 * v - near(x, y - 1) - near(x, y + 1));
      const size_t b = static_cast<size_t>(y >> c.shift) * grid.width + (x >> c.shift);
      wantEnergy[b] += ml * ml;
      greySum[b] += v;
      ++covered[b];
    }

  // Starting at -1 makes any block that blockEnergy leaves unwritten fail the comparison, even
  // where the expected energy is 0.
  std::vector<int64_t> energy(wantEnergy.size(), -1);
  std::vector<uint16_t> grey(wantEnergy.size(), 0);
  int nextRow = 0;
  blockEnergy(
      [&](int y, uint16_t* row) {
        // The callback fills one row of `width` values per call, and the rows must come strictly
        // top to bottom.
        ASSERT_EQ(y, nextRow++) << "rows are asked for in order, once each";
        std::copy_n(image.begin() + static_cast<long>(y) * c.width, c.width, row);
      },
      c.width, c.height, c.shift, energy.data(), grey.data());
  for (size_t b = 0; b < energy.size(); ++b) {
    ASSERT_EQ(energy[b], wantEnergy[b]) << "block " << b;
    const uint16_t wantGrey =
        covered[b] == 0 ? kNoGrey : static_cast<uint16_t>(greySum[b] / covered[b]);
    ASSERT_EQ(grey[b], wantGrey) << "block " << b;
  }
}

// A checkerboard of black and full white gives the largest term of all,
// (4 x 16383)^2, just below 2^32, at every white pixel inside.
TEST(BlockEnergyRange, LargestContrastDoesNotOverflow) {
  // Size 8 with shift 3 gives a single 8 x 8 block, so each output has one entry.
  const int size = 8;
  std::vector<int64_t> energy(1);
  std::vector<uint16_t> grey(1);
  blockEnergy(
      [](int y, uint16_t* row) {
        for (int x = 0; x < size; ++x) row[x] = (x + y) % 2 == 0 ? 16383 : 0;
      },
      size, size, 3, energy.data(), grey.data());
  // Each of the 36 pixels inside (white or black) gives 65532^2; those on
  // the border give less.
  int64_t want = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int v = (x + y) % 2 == 0 ? 16383 : 0;
      auto n = [&](int nx, int ny) {
        return nx < 0 || ny < 0 || nx >= size || ny >= size ? v : ((nx + ny) % 2 == 0 ? 16383 : 0);
      };
      const int64_t ml = std::abs(2 * v - n(x - 1, y) - n(x + 1, y)) + std::abs(2 * v - n(x, y - 1) - n(x, y + 1));
      want += ml * ml;
    }
  EXPECT_EQ(energy[0], want);
  // Each of the 36 inner terms exceeds the 32-bit signed range, and border pixels add further
  // positive terms, so the sum is strictly greater.
  EXPECT_GT(want, int64_t{36} * 65532 * 65532);
}

// The cases cover exact and partial block grids, single pixels, single rows and columns, and an
// image of all holes, where every energy is 0 and every grey is kNoGrey.
INSTANTIATE_TEST_SUITE_P(
    Grids, BlockEnergy,
    ::testing::Values(EnergyCase{64, 40, 2, 0.0}, EnergyCase{67, 41, 2, 0.0},
                      EnergyCase{67, 41, 3, 0.02}, EnergyCase{33, 29, 1, 0.3},
                      EnergyCase{1, 1, 0, 0.0}, EnergyCase{1, 13, 2, 0.0},
                      EnergyCase{13, 1, 2, 0.1}, EnergyCase{2, 2, 0, 0.5},
                      EnergyCase{50, 30, 4, 1.0}, EnergyCase{120, 9, 0, 0.01}));

}  // namespace
