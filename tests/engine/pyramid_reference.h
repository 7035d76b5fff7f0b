// The pyramid filters written as the plain 5 x 5 normalised convolution,
// pixel by pixel: the oracle that the fast filters must match exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fusion/pyramid.h"

namespace reference {

constexpr int32_t K1[5] = {1, 5, 8, 5, 1};

inline WorkPixel filtered(int32_t w, int32_t r, int32_t g, int32_t b) {
  if (w == 0) return {0, 0, 0, 0};
  return {static_cast<int16_t>(r / w), static_cast<int16_t>(g / w),
          static_cast<int16_t>(b / w), ALPHA_OPAQUE};
}

inline void reduceLevel(const WorkPixel* src, int w, int h, WorkPixel* dst, bool wrap) {
  const int dw = (w + 1) / 2;
  const int dh = (h + 1) / 2;
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      int32_t sw = 0, sr = 0, sg = 0, sb = 0;
      for (int i = -2; i <= 2; ++i) {
        const int row = 2 * y + i;
        if (row < 0 || row >= h) continue;
        for (int j = -2; j <= 2; ++j) {
          int col = 2 * x + j;
          if (col < 0 || col >= w) {
            if (!wrap) continue;
            col = ((col % w) + w) % w;  // joined edges (also for a 1-pixel level)
          }
          const WorkPixel& p = src[static_cast<size_t>(row) * w + col];
          if (p.a == 0) continue;
          const int32_t k = K1[i + 2] * K1[j + 2];
          sw += k;
          sr += k * p.r;
          sg += k * p.g;
          sb += k * p.b;
        }
      }
      dst[static_cast<size_t>(y) * dw + x] = filtered(sw, sr, sg, sb);
    }
  }
}

inline WorkPixel limited(int32_t r, int32_t g, int32_t b, int16_t a) {
  auto lim = [](int32_t v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : v < -32767 ? -32767 : v);
  };
  return {lim(r), lim(g), lim(b), a};
}

inline void expandLevel(const WorkPixel* coarse, int W, int H, WorkPixel* fine, int op,
                        bool wrap) {
  const int cw = (W + 1) / 2;
  std::vector<WorkPixel> row(static_cast<size_t>(W));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      int32_t sw = 0, sr = 0, sg = 0, sb = 0;
      for (int i = -2; i <= 2; ++i) {
        const int r = y + i;
        if (r % 2 != 0 || r < 0 || r >= H) continue;
        for (int j = -2; j <= 2; ++j) {
          const int c = x + j;
          if (c % 2 != 0) continue;
          int cc = c / 2;
          if (c < 0 || c >= W) {
            if (!wrap) continue;
            cc = c < 0 ? cc + cw : cc - cw;
          }
          const WorkPixel& p = coarse[static_cast<size_t>(r / 2) * cw + cc];
          if (p.a == 0) continue;
          const int32_t k = K1[i + 2] * K1[j + 2];
          sw += k;
          sr += k * p.r;
          sg += k * p.g;
          sb += k * p.b;
        }
      }
      row[x] = filtered(sw, sr, sg, sb);
    }
    WorkPixel* f = fine + static_cast<size_t>(y) * W;
    for (int x = 0; x < W; ++x) {
      const WorkPixel a = f[x];
      const WorkPixel b = row[x];
      const int16_t both = (a.a != 0 && b.a != 0) ? ALPHA_OPAQUE : 0;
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
