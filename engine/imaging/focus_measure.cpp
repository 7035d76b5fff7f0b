#include "engine/imaging/focus_measure.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/base/parallel_rows.h"

namespace {

// The squared modified Laplacian of row y (0 where uncovered).
void energyRow(const uint16_t* grey, int width, int height, int y, int64_t* out) {
  const uint16_t* row = grey + static_cast<size_t>(y) * static_cast<size_t>(width);
  const uint16_t* up = y > 0 ? row - width : nullptr;
  const uint16_t* down = y + 1 < height ? row + width : nullptr;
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
    const int64_t ml = std::abs(2 * c - left - right) + std::abs(2 * c - above - below);
    out[x] = ml * ml;
  }
}

}  // namespace

BlockGrid blockGrid(int width, int height, int shift) {
  const int block = 1 << shift;
  return {(width + block - 1) >> shift, (height + block - 1) >> shift};
}

void blockEnergy(const uint16_t* image, int width, int height, int shift, int64_t* energy,
                 uint16_t* grey) {
  const BlockGrid grid = blockGrid(width, height, shift);
  const auto gw = static_cast<size_t>(grid.width);
  forRowRanges(grid.height, static_cast<size_t>(width) << shift, [&](int begin, int end) {
    std::vector<int64_t> row(static_cast<size_t>(width));
    std::vector<int64_t> greySum(gw);
    std::vector<int32_t> covered(gw);
    for (int by = begin; by < end; ++by) {
      int64_t* e = energy + static_cast<size_t>(by) * gw;
      std::fill_n(e, gw, 0);
      std::fill(greySum.begin(), greySum.end(), 0);
      std::fill(covered.begin(), covered.end(), 0);
      for (int y = by << shift; y < std::min(height, (by + 1) << shift); ++y) {
        energyRow(image, width, height, y, row.data());
        const uint16_t* g = image + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
          const size_t b = static_cast<size_t>(x >> shift);
          e[b] += row[static_cast<size_t>(x)];
          if (g[x] == kNoGrey) continue;
          greySum[b] += g[x];
          ++covered[b];
        }
      }
      uint16_t* out = grey + static_cast<size_t>(by) * gw;
      for (size_t b = 0; b < gw; ++b)
        out[b] = covered[b] == 0 ? kNoGrey : static_cast<uint16_t>(greySum[b] / covered[b]);
    }
  });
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
