#include "engine/imaging/focus_measure.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/base/parallel_rows.h"
#include "engine/base/vector_kernel.h"

namespace {

// The squared modified Laplacian of row c between rows up and down (null
// outside the image), any pixel may be uncovered: 0 where the pixel is,
// an uncovered or missing neighbour counting as the pixel itself.
void energyRowWithHoles(const uint16_t* up, const uint16_t* row, const uint16_t* down, int width,
                        uint32_t* out) {
  for (int x = 0; x < width; ++x) {
    const int c = row[x];
    if (c == kNoGrey) {
      out[x] = 0;
      continue;
    }
    auto near = [c](const uint16_t* r, int i) { return r == nullptr || r[i] == kNoGrey ? c : r[i]; };
    const int left = x > 0 ? near(row, x - 1) : c;
    const int right = x + 1 < width ? near(row, x + 1) : c;
    const int above = near(up, x), below = near(down, x);
    const auto ml = static_cast<uint32_t>(std::abs(2 * c - left - right) + std::abs(2 * c - above - below));
    out[x] = ml * ml;
  }
}

// The same where the three rows are all covered (a missing row above or
// below is given as row itself, which counts the same).
VECTOR_KERNEL void energyRowCovered(const uint16_t* up, const uint16_t* row, const uint16_t* down,
                                    int width, uint32_t* out) {
  auto term = [](int c, int left, int right, int above, int below) {
    const auto ml =
        static_cast<uint32_t>(std::abs(2 * c - left - right) + std::abs(2 * c - above - below));
    return ml * ml;
  };
  if (width == 1) {
    out[0] = term(row[0], row[0], row[0], up[0], down[0]);
    return;
  }
  out[0] = term(row[0], row[0], row[1], up[0], down[0]);
  for (int x = 1; x + 1 < width; ++x) out[x] = term(row[x], row[x - 1], row[x + 1], up[x], down[x]);
  out[width - 1] = term(row[width - 1], row[width - 2], row[width - 1], up[width - 1], down[width - 1]);
}

// Adds one row's energy, grey and coverage to the column sums.
VECTOR_KERNEL void addToColumns(const uint32_t* energy, const uint16_t* grey, int width,
                                uint64_t* energySum, uint32_t* greySum, uint32_t* covered) {
  for (int x = 0; x < width; ++x) {
    const bool on = grey[x] != kNoGrey;
    energySum[x] += energy[x];
    greySum[x] += on ? grey[x] : 0u;
    covered[x] += on ? 1u : 0u;
  }
}

bool hasHole(const uint16_t* row, int width) {
  return std::find(row, row + width, kNoGrey) != row + width;
}

}  // namespace

BlockGrid blockGrid(int width, int height, int shift) {
  const int block = 1 << shift;
  return {(width + block - 1) >> shift, (height + block - 1) >> shift};
}

void blockEnergy(const GreyRow& greyRow, int width, int height, int shift, int64_t* energy,
                 uint16_t* grey) {
  if (width <= 0 || height <= 0) return;
  const BlockGrid grid = blockGrid(width, height, shift);
  const auto w = static_cast<size_t>(width);
  const auto gw = static_cast<size_t>(grid.width);
  // Rows y - 1, y and y + 1 in slots (y + 2) % 3 ... and whether each has a hole.
  std::vector<uint16_t> rows(3 * w);
  bool holes[3] = {false, false, false};
  auto slot = [&](int y) { return static_cast<size_t>(y % 3); };
  auto load = [&](int y) {
    uint16_t* row = rows.data() + slot(y) * w;
    greyRow(y, row);
    holes[slot(y)] = hasHole(row, width);
  };
  std::vector<uint32_t> rowEnergy(w);
  std::vector<uint64_t> energySum(w, 0);
  std::vector<uint32_t> greySum(w, 0), covered(w, 0);  // at most 2^shift rows of 16-bit values
  load(0);
  for (int y = 0; y < height; ++y) {
    if (y + 1 < height) load(y + 1);
    const uint16_t* row = rows.data() + slot(y) * w;
    const uint16_t* up = y > 0 ? rows.data() + slot(y - 1) * w : nullptr;
    const uint16_t* down = y + 1 < height ? rows.data() + slot(y + 1) * w : nullptr;
    const bool anyHole =
        holes[slot(y)] || (up != nullptr && holes[slot(y - 1)]) || (down != nullptr && holes[slot(y + 1)]);
    if (anyHole)
      energyRowWithHoles(up, row, down, width, rowEnergy.data());
    else
      energyRowCovered(up != nullptr ? up : row, row, down != nullptr ? down : row, width,
                       rowEnergy.data());
    addToColumns(rowEnergy.data(), row, width, energySum.data(), greySum.data(), covered.data());
    if (((y + 1) & ((1 << shift) - 1)) != 0 && y + 1 < height) continue;
    // The block row is complete: each block adds up its columns.
    const size_t by = static_cast<size_t>(y >> shift);
    int64_t* e = energy + by * gw;
    uint16_t* g = grey + by * gw;
    for (size_t b = 0; b < gw; ++b) {
      uint64_t blockEnergySum = 0, blockGrey = 0, blockCovered = 0;
      for (size_t x = b << shift; x < std::min(w, (b + 1) << shift); ++x) {
        blockEnergySum += energySum[x];
        blockGrey += greySum[x];
        blockCovered += covered[x];
      }
      e[b] = static_cast<int64_t>(blockEnergySum);
      g[b] = blockCovered == 0 ? kNoGrey : static_cast<uint16_t>(blockGrey / blockCovered);
    }
    std::fill(energySum.begin(), energySum.end(), 0);
    std::fill(greySum.begin(), greySum.end(), 0);
    std::fill(covered.begin(), covered.end(), 0);
  }
}

void windowSums(const int64_t* plane, int width, int height, int radius, float* out) {
  const auto w = static_cast<size_t>(width);
  // Every range of rows starts its column sums afresh; integer sums are
  // exact, so the ranges agree with one pass.
  forRowRanges(height, w * static_cast<size_t>(4 * radius + 8), [&](int begin, int end) {
    std::vector<int64_t> columns(w, 0), prefix(w + 1);
    auto addRow = [&](int y, int64_t sign) {
      if (y < 0 || y >= height) return;
      const int64_t* row = plane + static_cast<size_t>(y) * w;
      for (size_t x = 0; x < w; ++x) columns[x] += sign * row[x];
    };
    for (int y = begin - radius; y <= begin + radius; ++y) addRow(y, 1);
    for (int y = begin; y < end; ++y) {
      prefix[0] = 0;
      for (size_t x = 0; x < w; ++x) prefix[x + 1] = prefix[x] + columns[x];
      float* o = out + static_cast<size_t>(y) * w;
      for (int x = 0; x < width; ++x) {
        const int lo = std::max(0, x - radius), hi = std::min(width - 1, x + radius);
        o[x] = static_cast<float>(prefix[hi + 1] - prefix[lo]);
      }
      addRow(y + radius + 1, 1);
      addRow(y - radius, -1);
    }
  });
}
