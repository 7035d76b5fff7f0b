// The pyramid filters written as the plain 5 x 5 normalised convolution,
// pixel by pixel: the oracle that the fast filters must match exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/imaging/pyramid_filters.h"

namespace reference {

// One-dimensional weights: each tap of the 5 x 5 window weighs K1[i+2] * K1[j+2], so the centre
// tap weighs 64 and a fully covered window sums to 20 * 20 = 400.
constexpr int32_t K1[5] = {1, 5, 8, 5, 1};

// Weight and component sums of one window.
struct Window {
  // w sums only the weights of covered pixels, so a window cut off by the border or by uncovered
  // pixels is normalised over what remains.
  int32_t w = 0, r = 0, g = 0, b = 0;

  // A pixel with table entry k: counts only when covered.
  void add(const WorkPixel& p, int32_t k) {
    // Uncovered pixels (alpha 0) add neither weight nor colour.
    if (p.a == 0) return;
    w += k;
    r += k * p.r;
    g += k * p.g;
    b += k * p.b;
  }
  WorkPixel filtered() const {
    // A window with no covered pixel gives a transparent black pixel instead of dividing by zero.
    if (w == 0) return {0, 0, 0, 0};
    // Integer division truncates toward zero, e.g. r = 1000 over w = 400 gives 2, and any covered
    // window comes out opaque.
    return {static_cast<int16_t>(r / w), static_cast<int16_t>(g / w),
            static_cast<int16_t>(b / w), ALPHA_OPAQUE};
  }
};

inline void reduceLevel(const WorkPixel* src, int w, int h, WorkPixel* dst, bool wrap) {
  // Halving rounds up: a 5-pixel level reduces to 3, and a 1-pixel level stays 1.
  const int dw = (w + 1) / 2;
  const int dh = (h + 1) / 2;
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      Window window;
      for (int i = -2; i <= 2; ++i) {
        // Output pixel (x, y) is centred on source pixel (2x, 2y); rows beyond the top or bottom
        // are always dropped, since wrap joins only the left and right edges.
        const int row = 2 * y + i;
        if (row < 0 || row >= h) continue;
        for (int j = -2; j <= 2; ++j) {
          int col = 2 * x + j;
          if (col < 0 || col >= w) {
            if (!wrap) continue;
            // For example, col = -1 with w = 64 gives 63; with w = 1 every column maps to 0, so
            // that pixel is counted five times across.
            col = ((col % w) + w) % w;  // joined edges (also for a 1-pixel level)
          }
          window.add(src[static_cast<size_t>(row) * w + col], K1[i + 2] * K1[j + 2]);
        }
      }
      dst[static_cast<size_t>(y) * dw + x] = window.filtered();
    }
  }
}

// Clamps symmetrically to ±32767, so -32768 is never produced.
inline WorkPixel limited(int32_t r, int32_t g, int32_t b, int16_t a) {
  auto lim = [](int32_t v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : v < -32767 ? -32767 : v);
  };
  return {lim(r), lim(g), lim(b), a};
}

inline void expandLevel(const WorkPixel* coarse, int W, int H, WorkPixel* fine, int op,
                        bool wrap) {
  const int cw = (W + 1) / 2;
  // The whole expanded row is computed before any pixel of this fine row is overwritten.
  std::vector<WorkPixel> row(static_cast<size_t>(W));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      Window window;
      for (int i = -2; i <= 2; ++i) {
        const int r = y + i;
        // Only even fine rows coincide with a coarse row; negative odd r has r % 2 == -1 and is
        // skipped, and negative even r is rejected by r < 0.
        if (r % 2 != 0 || r < 0 || r >= H) continue;
        for (int j = -2; j <= 2; ++j) {
          const int c = x + j;
          if (c % 2 != 0) continue;
          // Wrapping works in coarse columns: c = -2 gives cc = -1, then cw - 1; with W = 5, cw =
          // 3, c = 6 gives cc = 3, then 0.
          int cc = c / 2;
          if (c < 0 || c >= W) {
            if (!wrap) continue;
            cc = c < 0 ? cc + cw : cc - cw;
          }
          window.add(coarse[static_cast<size_t>(r / 2) * cw + cc], K1[i + 2] * K1[j + 2]);
        }
      }
      row[x] = window.filtered();
    }
    WorkPixel* f = fine + static_cast<size_t>(y) * W;
    for (int x = 0; x < W; ++x) {
      const WorkPixel a = f[x];
      const WorkPixel b = row[x];
      // The result is covered only when both the fine pixel and its expansion are covered.
      const int16_t both = (a.a != 0 && b.a != 0) ? ALPHA_OPAQUE : 0;
      // Add and subtract are clamped, e.g. 30000 + 5000 becomes 32767; any other op replaces the
      // fine pixel with the expansion.
      if (op == PIXELS_ADD)
        f[x] = limited(a.r + b.r, a.g + b.g, a.b + b.b, both);
      else if (op == PIXELS_SUBTRACT)
        f[x] = limited(a.r - b.r, a.g - b.g, a.b - b.b, both);
      else
        f[x] = b;
    }
  }
}

}  // namespace reference
