// Level geometry, pixel arithmetic and the two resampling filters.
//
// The filters are the separable form of the normalised 5 x 5 convolution
// with K[i][j] = k[i] * k[j], k = (1, 5, 8, 5, 1): because the weight of a
// pixel is a product of a row and a column factor and a pixel either
// counts fully (alpha != 0) or not at all, both the weight sum and the
// component sums of a window are sums over rows of per-row sums. The
// per-row (horizontal) and per-column (vertical) passes therefore give
// exactly the integers that the direct 5 x 5 loop adds up, and the final
// division is the same, so the result is bit-identical to the direct form.
#include "engine/fusion/pyramid.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/cli/params.h"
#include "engine/fusion/small_divider.h"
#include "engine/image/image_utils.h"

namespace {

// A weight (or coverage flag) and the three weighted component sums.
struct Sums {
  int32_t w;
  int32_t r;
  int32_t g;
  int32_t b;
};

// The pixel as filter input: weight 1 and its components when covered,
// all zero otherwise.
inline Sums covered(const WorkPixel& p) {
  const int32_t mask = -static_cast<int32_t>(p.a != 0);
  return {mask & 1, mask & p.r, mask & p.g, mask & p.b};
}

// Normalised filter output: sums / weight, or an empty pixel for weight 0.
inline WorkPixel normalised(const Sums& s) {
  return {static_cast<int16_t>(kSmallDivider.divide(s.r, s.w)),
          static_cast<int16_t>(kSmallDivider.divide(s.g, s.w)),
          static_cast<int16_t>(kSmallDivider.divide(s.b, s.w)),
          static_cast<int16_t>(s.w != 0 ? ALPHA_OPAQUE : 0)};
}

// Column index c (-2..width+1) with the left and right edges joined.
inline int wrappedColumn(int c, int width) { return ((c % width) + width) % width; }

// Horizontal (1,5,8,5,1) sums of one source row at the even columns
// 0, 2, 4, ...: out has (width + 1) / 2 entries. ext is scratch of
// width + 4 entries (the row with two columns of padding on each side).
void reduceRow(const WorkPixel* row, int width, bool wrap360, Sums* ext, Sums* out) {
  for (int c = 0; c < width; ++c) ext[c + 2] = covered(row[c]);
  const Sums none{0, 0, 0, 0};
  ext[0] = wrap360 ? ext[wrappedColumn(-2, width) + 2] : none;
  ext[1] = wrap360 ? ext[wrappedColumn(-1, width) + 2] : none;
  ext[width + 2] = wrap360 ? ext[wrappedColumn(width, width) + 2] : none;
  ext[width + 3] = wrap360 ? ext[wrappedColumn(width + 1, width) + 2] : none;
  const int outWidth = (width + 1) / 2;
  for (int x = 0; x < outWidth; ++x) {
    const Sums* e = ext + 2 * x;
    out[x] = {e[0].w + 5 * e[1].w + 8 * e[2].w + 5 * e[3].w + e[4].w,
              e[0].r + 5 * e[1].r + 8 * e[2].r + 5 * e[3].r + e[4].r,
              e[0].g + 5 * e[1].g + 8 * e[2].g + 5 * e[3].g + e[4].g,
              e[0].b + 5 * e[1].b + 8 * e[2].b + 5 * e[3].b + e[4].b};
  }
}

void checkOperation(int operation) {
  if (operation != PIXELS_ADD && operation != PIXELS_SUBTRACT && operation != PIXELS_COPY)
    fatalError("unknown combine mode specified");
}

inline int16_t limited(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }

}  // namespace

LevelDims levelSize(int width, int height, int n) {
  for (int i = 0; i < n; ++i) {
    width = (width + 1) / 2;
    height = (height + 1) / 2;
  }
  return {width, height};
}

void combinePixels(const WorkPixel* a, const WorkPixel* b, WorkPixel* dst, int count,
                   int operation) {
  checkOperation(operation);
  if (operation == PIXELS_COPY) {
    std::copy(b, b + count, dst);
    return;
  }
  const int32_t sign = operation == PIXELS_ADD ? 1 : -1;
  for (int i = 0; i < count; ++i) {
    const WorkPixel p = a[i];
    const WorkPixel q = b[i];
    dst[i] = {limited(p.r + sign * q.r), limited(p.g + sign * q.g), limited(p.b + sign * q.b),
              static_cast<int16_t>(p.a != 0 && q.a != 0 ? ALPHA_OPAQUE : 0)};
  }
}

void reduceLevelWrap(const WorkPixel* src, int width, int height, WorkPixel* dst, bool wrap360) {
  if (width <= 0 || height <= 0) return;
  const LevelDims out = levelSize(width, height, 1);
  const size_t ow = static_cast<size_t>(out.width);
  std::vector<Sums> ext(static_cast<size_t>(width) + 4);
  // Horizontal sums of the five source rows 2y - 2 .. 2y + 2, row r in
  // slot r % 5; rows outside the image read an all-zero row.
  std::vector<Sums> ring(5 * ow);
  const std::vector<Sums> zeroRow(ow, Sums{0, 0, 0, 0});
  int nextRow = 0;
  for (int y = 0; y < out.height; ++y) {
    for (; nextRow <= std::min(2 * y + 2, height - 1); ++nextRow)
      reduceRow(src + static_cast<size_t>(nextRow) * width, width, wrap360, ext.data(),
                &ring[(nextRow % 5) * ow]);
    const Sums* rows[5];
    for (int i = 0; i < 5; ++i) {
      const int r = 2 * y + i - 2;
      rows[i] = (r >= 0 && r < height) ? &ring[(r % 5) * ow] : zeroRow.data();
    }
    WorkPixel* o = dst + static_cast<size_t>(y) * ow;
    for (size_t x = 0; x < ow; ++x) {
      const Sums& a = rows[0][x];
      const Sums& b = rows[1][x];
      const Sums& c = rows[2][x];
      const Sums& d = rows[3][x];
      const Sums& e = rows[4][x];
      o[x] = normalised({a.w + 5 * b.w + 8 * c.w + 5 * d.w + e.w,
                         a.r + 5 * b.r + 8 * c.r + 5 * d.r + e.r,
                         a.g + 5 * b.g + 8 * c.g + 5 * d.g + e.g,
                         a.b + 5 * b.b + 8 * c.b + 5 * d.b + e.b});
    }
  }
}

void expandLevelWrap(const WorkPixel* coarse, int fineWidth, int fineHeight, WorkPixel* fine,
                     int operation, bool wrap360) {
  checkOperation(operation);
  if (fineWidth <= 0 || fineHeight <= 0) return;
  const LevelDims cd = levelSize(fineWidth, fineHeight, 1);
  const size_t cw = static_cast<size_t>(cd.width);
  // Only even fine positions map onto coarse samples: fine row y reads
  // coarse rows y/2 - 1, y/2, y/2 + 1 with (1, 8, 1) when y is even and
  // (y-1)/2, (y+1)/2 with (5, 5) when odd; the same holds for columns. A
  // fine position is inside the level exactly when its coarse index is
  // inside the coarse level, so coarse rows and columns outside it simply
  // count as uncovered (or, for columns with wrap360, come from the other
  // side: index -1 is the last column, index cw the first).
  std::vector<Sums> ring(3 * cw);  // covered() of coarse row r in slot r % 3
  const std::vector<Sums> zeroRow(cw, Sums{0, 0, 0, 0});
  std::vector<Sums> vertical(cw + 2);  // column sums with one column of padding
  std::vector<WorkPixel> expanded(static_cast<size_t>(fineWidth));
  int nextCoarse = 0;
  for (int y = 0; y < fineHeight; ++y) {
    for (; nextCoarse <= std::min((y + 2) / 2, cd.height - 1); ++nextCoarse) {
      const WorkPixel* row = coarse + static_cast<size_t>(nextCoarse) * cw;
      Sums* slot = &ring[(nextCoarse % 3) * cw];
      for (size_t x = 0; x < cw; ++x) slot[x] = covered(row[x]);
    }
    auto coarseRow = [&](int r) {
      return (r >= 0 && r < cd.height) ? &ring[(r % 3) * cw] : zeroRow.data();
    };
    Sums* v = vertical.data() + 1;
    if (y % 2 == 0) {
      const Sums* a = coarseRow(y / 2 - 1);
      const Sums* b = coarseRow(y / 2);
      const Sums* c = coarseRow(y / 2 + 1);
      for (size_t x = 0; x < cw; ++x)
        v[x] = {a[x].w + 8 * b[x].w + c[x].w, a[x].r + 8 * b[x].r + c[x].r,
                a[x].g + 8 * b[x].g + c[x].g, a[x].b + 8 * b[x].b + c[x].b};
    } else {
      const Sums* a = coarseRow((y - 1) / 2);
      const Sums* b = coarseRow((y + 1) / 2);
      for (size_t x = 0; x < cw; ++x)
        v[x] = {5 * (a[x].w + b[x].w), 5 * (a[x].r + b[x].r), 5 * (a[x].g + b[x].g),
                5 * (a[x].b + b[x].b)};
    }
    const Sums none{0, 0, 0, 0};
    vertical[0] = wrap360 ? vertical[cw] : none;
    vertical[cw + 1] = wrap360 ? vertical[1] : none;

    // Fine column 2k reads padded columns k, k+1, k+2 with (1, 8, 1);
    // fine column 2k + 1 reads k+1, k+2 with (5, 5).
    const Sums* e = vertical.data();
    const int pairs = fineWidth / 2;
    for (int k = 0; k < pairs; ++k) {
      const Sums& p = e[k];
      const Sums& q = e[k + 1];
      const Sums& s = e[k + 2];
      expanded[2 * k] = normalised({p.w + 8 * q.w + s.w, p.r + 8 * q.r + s.r,
                                    p.g + 8 * q.g + s.g, p.b + 8 * q.b + s.b});
      expanded[2 * k + 1] = normalised({5 * (q.w + s.w), 5 * (q.r + s.r), 5 * (q.g + s.g),
                                        5 * (q.b + s.b)});
    }
    if (fineWidth % 2 != 0) {
      const int k = pairs;
      const Sums& p = e[k];
      const Sums& q = e[k + 1];
      const Sums& s = e[k + 2];
      expanded[2 * k] = normalised({p.w + 8 * q.w + s.w, p.r + 8 * q.r + s.r,
                                    p.g + 8 * q.g + s.g, p.b + 8 * q.b + s.b});
    }
    WorkPixel* fineRow = fine + static_cast<size_t>(y) * fineWidth;
    combinePixels(fineRow, expanded.data(), fineRow, fineWidth, operation);
  }
}

void reduceLevel(const WorkPixel* src, int width, int height, WorkPixel* dst) {
  reduceLevelWrap(src, width, height, dst, gParams.wrap360);
}

void expandLevel(const WorkPixel* coarse, int fineWidth, int fineHeight, WorkPixel* fine,
                 int operation) {
  expandLevelWrap(coarse, fineWidth, fineHeight, fine, operation, gParams.wrap360);
}
