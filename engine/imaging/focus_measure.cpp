#include "engine/imaging/focus_measure.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/base/parallel_rows.h"

namespace {

// The squared modified Laplacian of row y (0 where uncovered).
void energyRow(const uint16_t* grey, int width, int height, int y, double* out) {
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
    const double ml = std::abs(2 * c - left - right) + std::abs(2 * c - above - below);
    out[x] = ml * ml;
  }
}

}  // namespace

void focusMeasure(const uint16_t* grey, int width, int height, int radius, float* measure) {
  const auto w = static_cast<size_t>(width);
  // Every part of the rows starts its column sums afresh; the sums are
  // exact, so the parts agree with one pass over all rows.
  forRowRanges(height, w * static_cast<size_t>(4 * radius + 8), [&](int begin, int end) {
    // Column sums over the window rows y - radius .. y + radius; every
    // term is a whole number below 2^33 and every sum below 2^53, so
    // doubles add and subtract them exactly.
    std::vector<double> columns(w, 0.0), row(w), prefix(w + 1);
    auto addRow = [&](int y, double sign) {
      if (y < 0 || y >= height) return;
      energyRow(grey, width, height, y, row.data());
      for (size_t x = 0; x < w; ++x) columns[x] += sign * row[x];
    };
    for (int y = begin - radius; y <= begin + radius; ++y) addRow(y, 1.0);
    for (int y = begin; y < end; ++y) {
      prefix[0] = 0;
      for (size_t x = 0; x < w; ++x) prefix[x + 1] = prefix[x] + columns[x];
      const uint16_t* g = grey + static_cast<size_t>(y) * w;
      float* out = measure + static_cast<size_t>(y) * w;
      for (int x = 0; x < width; ++x) {
        const int lo = std::max(0, x - radius), hi = std::min(width - 1, x + radius);
        out[x] = g[x] == kNoGrey ? -1.0f : static_cast<float>(prefix[hi + 1] - prefix[lo]);
      }
      addRow(y + radius + 1, 1.0);
      addRow(y - radius, -1.0);
    }
  });
}
