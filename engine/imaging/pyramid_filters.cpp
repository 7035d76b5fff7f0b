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
#include "engine/imaging/pyramid_filters.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/fatal_error.h"
#include "engine/base/parallel_rows.h"
#include "engine/imaging/filter_lanes.h"
#include "engine/imaging/filter_rows.h"

namespace {

// Column index c (-2..width+1) with the left and right edges joined.
inline int wrappedColumn(int c, int width) { return ((c % width) + width) % width; }

// Horizontal (1,5,8,5,1) sums of one source row at the even columns
// 0, 2, 4, ...: out has (width + 1) / 2 entries. ext is scratch of
// width + 4 entries (the row with two columns of padding on each side).
void reduceRow(const WorkPixel* row, int width, bool wrap360, FilterSums* ext, FilterSums* out) {
  coveredRow(row, static_cast<size_t>(width), ext + 2);
  ext[0] = wrap360 ? ext[wrappedColumn(-2, width) + 2] : noSums();
  ext[1] = wrap360 ? ext[wrappedColumn(-1, width) + 2] : noSums();
  ext[width + 2] = wrap360 ? ext[wrappedColumn(width, width) + 2] : noSums();
  ext[width + 3] = wrap360 ? ext[wrappedColumn(width + 1, width) + 2] : noSums();
  const int outWidth = (width + 1) / 2;
  for (int x = 0; x < outWidth; ++x) {
    const FilterSums* e = ext + 2 * x;
    out[x] = (e[0] + e[4]) + times5(e[1] + e[3]) + times8(e[2]);
  }
}

void checkOperation(int operation) {
  if (operation != PIXELS_ADD && operation != PIXELS_SUBTRACT && operation != PIXELS_COPY)
    fatalError("unknown combine mode specified");
}

inline int16_t limited(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }

// dst = a + b or a - b, components limited to -32767..32767, alpha opaque
// where both alphas are set.
template <bool add>
void addOrSubtract(const WorkPixel* a, const WorkPixel* b, WorkPixel* dst, int count) {
  int i = 0;
#if defined(__SSE2__)
  // Two pixels per step: saturating 16-bit arithmetic gives the limited
  // sum once -32768 is raised to -32767.
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowest = _mm_set1_epi16(-32767);
  const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  const __m128i opaque = _mm_setr_epi16(0, 0, 0, ALPHA_OPAQUE, 0, 0, 0, ALPHA_OPAQUE);
  for (; i + 2 <= count; i += 2) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i sum = _mm_max_epi16(add ? _mm_adds_epi16(x, y) : _mm_subs_epi16(x, y), lowest);
    const __m128i anyEmpty = _mm_or_si128(_mm_cmpeq_epi16(x, zero), _mm_cmpeq_epi16(y, zero));
    const __m128i alpha = _mm_andnot_si128(anyEmpty, opaque);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_or_si128(_mm_andnot_si128(alphaLanes, sum), alpha));
  }
#endif
  const int32_t sign = add ? 1 : -1;
  for (; i < count; ++i) {
    const WorkPixel p = a[i];
    const WorkPixel q = b[i];
    dst[i] = {limited(p.r + sign * q.r), limited(p.g + sign * q.g), limited(p.b + sign * q.b),
              static_cast<int16_t>(p.a != 0 && q.a != 0 ? ALPHA_OPAQUE : 0)};
  }
}

}  // namespace

LevelDims levelSize(int width, int height, int n) {
  for (int i = 0; i < n; ++i) {
    width = (width + 1) / 2;
    height = (height + 1) / 2;
  }
  return {width, height};
}

RowSpan coarseRowsFor(int yBegin, int yEnd, int fineHeight) {
  const int coarseHeight = levelSize(1, fineHeight, 1).height;
  // An even row y reads y/2 - 1 .. y/2 + 1, an odd one (y-1)/2 .. (y+1)/2.
  const int first = std::max(0, yBegin % 2 == 0 ? yBegin / 2 - 1 : (yBegin - 1) / 2);
  const int last = std::min(coarseHeight - 1, (yEnd - 1) % 2 == 0 ? (yEnd - 1) / 2 + 1 : yEnd / 2);
  return {first, last - first + 1};
}

void combinePixels(const WorkPixel* a, const WorkPixel* b, WorkPixel* dst, int count,
                   int operation) {
  checkOperation(operation);
  if (operation == PIXELS_COPY)
    std::copy(b, b + count, dst);
  else if (operation == PIXELS_ADD)
    addOrSubtract<true>(a, b, dst, count);
  else
    addOrSubtract<false>(a, b, dst, count);
}

namespace {

// Output rows yBegin..yEnd-1 of reduceLevelWrap.
void reduceRows(const WorkPixel* src, int width, int height, WorkPixel* dst, bool wrap360,
                int yBegin, int yEnd) {
  const LevelDims out = levelSize(width, height, 1);
  const size_t ow = static_cast<size_t>(out.width);
  std::vector<FilterSums> ext(static_cast<size_t>(width) + 4);
  // Horizontal sums of the five source rows 2y - 2 .. 2y + 2, row r in
  // slot r % 5; rows outside the image read an all-zero row.
  std::vector<FilterSums> ring(5 * ow);
  const std::vector<FilterSums> zeroRow(ow, noSums());
  int nextRow = std::max(0, 2 * yBegin - 2);
  for (int y = yBegin; y < yEnd; ++y) {
    for (; nextRow <= std::min(2 * y + 2, height - 1); ++nextRow)
      reduceRow(src + static_cast<size_t>(nextRow) * width, width, wrap360, ext.data(),
                &ring[(nextRow % 5) * ow]);
    const FilterSums* rows[5];
    for (int i = 0; i < 5; ++i) {
      const int r = 2 * y + i - 2;
      rows[i] = (r >= 0 && r < height) ? &ring[(r % 5) * ow] : zeroRow.data();
    }
    reduceColumn(rows, ow, dst + static_cast<size_t>(y) * ow);
  }
}

}  // namespace

void reduceLevel(const WorkPixel* src, int width, int height, WorkPixel* dst, bool wrap360) {
  if (width <= 0 || height <= 0) return;
  const LevelDims out = levelSize(width, height, 1);
  // Every output row depends on the source only: rows split over cores.
  forRowRanges(out.height, static_cast<size_t>(width) * 2, [&](int begin, int end) {
    reduceRows(src, width, height, dst, wrap360, begin, end);
  });
}

namespace {

// Only even fine positions map onto coarse samples: fine row y reads
// coarse rows y/2 - 1, y/2, y/2 + 1 with (1, 8, 1) when y is even and
// (y-1)/2, (y+1)/2 with (5, 5) when odd; the same holds for columns. A
// fine position is inside the level exactly when its coarse index is
// inside the coarse level, so coarse rows and columns outside it simply
// count as uncovered (or, for columns with wrap360, come from the other
// side: index -1 is the last column, index cw the first).

// The coarse columns fine pixels xBegin..xEnd-1 (xBegin < xEnd) of a
// row of fineWidth read; with joined edges, reading past either edge
// needs the whole row.
RowSpan coarseColumnsFor(int xBegin, int xEnd, int fineWidth, bool wrap360) {
  const int cw = levelSize(fineWidth, 1, 1).width;
  // Fine pixel 0 reads column -1, fine pixel 2 cw - 2 column cw.
  if (wrap360 && (xBegin == 0 || xEnd >= 2 * cw - 1)) return {0, cw};
  return coarseRowsFor(xBegin, xEnd, fineWidth);
}

// Pixels xBegin..xEnd-1 of fine row y into out[xBegin..xEnd), from the
// filter inputs of the coarse rows it reads (coarseRow(r) gives row r's,
// an all-zero row outside the level; only the columns coarseColumnsFor
// names are read). vertical is scratch of cw + 2.
template <typename CoarseRow>
void expandFromSums(CoarseRow coarseRow, int fineWidth, int y, bool wrap360, int xBegin, int xEnd,
                    FilterSums* vertical, WorkPixel* out) {
  const int cw = levelSize(fineWidth, 1, 1).width;
  const auto [first, columns] = coarseColumnsFor(xBegin, xEnd, fineWidth, wrap360);
  const auto count = static_cast<size_t>(columns);
  FilterSums* v = vertical + 1;
  if (y % 2 == 0)
    sumOneEightOne(coarseRow(y / 2 - 1) + first, coarseRow(y / 2) + first,
                   coarseRow(y / 2 + 1) + first, count, v + first);
  else
    sumFiveFive(coarseRow((y - 1) / 2) + first, coarseRow((y + 1) / 2) + first, count, v + first);
  vertical[0] = wrap360 ? vertical[cw] : noSums();
  vertical[cw + 1] = wrap360 ? vertical[1] : noSums();

  // Fine column 2k reads padded columns k, k+1, k+2 with (1, 8, 1);
  // fine column 2k + 1 reads k+1, k+2 with (5, 5).
  const FilterSums* e = vertical;
  auto even = [e](int k) { return normalisedPixel((e[k] + e[k + 2]) + times8(e[k + 1])); };
  auto odd = [e](int k) { return normalisedPixel(times5(e[k + 1] + e[k + 2])); };
  int x = xBegin;
  if (x < xEnd && x % 2 != 0) {
    out[x] = odd(x / 2);
    ++x;
  }
  for (; x + 1 < xEnd; x += 2) {
    out[x] = even(x / 2);
    out[x + 1] = odd(x / 2);
  }
  if (x < xEnd) out[x] = even(x / 2);
}

// Fine rows yBegin..yEnd-1 of expandLevel.
void expandRows(const WorkPixel* coarse, int fineWidth, int fineHeight, WorkPixel* fine,
                int operation, bool wrap360, int yBegin, int yEnd) {
  const LevelDims cd = levelSize(fineWidth, fineHeight, 1);
  const size_t cw = static_cast<size_t>(cd.width);
  std::vector<FilterSums> ring(3 * cw);  // coarse row r, as filter input, in slot r % 3
  const std::vector<FilterSums> zeroRow(cw, noSums());
  std::vector<FilterSums> vertical(cw + 2);
  std::vector<WorkPixel> expanded(static_cast<size_t>(fineWidth));
  auto coarseRow = [&](int r) {
    return (r >= 0 && r < cd.height) ? &ring[(r % 3) * cw] : zeroRow.data();
  };
  int nextCoarse = std::max(0, yBegin / 2 - 1);
  for (int y = yBegin; y < yEnd; ++y) {
    for (; nextCoarse <= std::min((y + 2) / 2, cd.height - 1); ++nextCoarse)
      coveredRow(coarse + static_cast<size_t>(nextCoarse) * cw, cw, &ring[(nextCoarse % 3) * cw]);
    expandFromSums(coarseRow, fineWidth, y, wrap360, 0, fineWidth, vertical.data(),
                   expanded.data());
    WorkPixel* fineRow = fine + static_cast<size_t>(y) * fineWidth;
    combinePixels(fineRow, expanded.data(), fineRow, fineWidth, operation);
  }
}

}  // namespace

void expandRowSpan(const WorkPixel* coarse, int firstRow, int fineWidth, int fineHeight, int y,
                   bool wrap360, int xBegin, int xEnd, WorkPixel* out) {
  if (xBegin >= xEnd) return;
  const LevelDims cd = levelSize(fineWidth, fineHeight, 1);
  const size_t cw = static_cast<size_t>(cd.width);
  // Kept by each thread from call to call: callers expand row after row.
  thread_local std::vector<FilterSums> sums, vertical, zeroRow;
  sums.resize(3 * cw);
  vertical.resize(cw + 2);
  if (zeroRow.size() != cw) zeroRow.assign(cw, noSums());
  // The (up to three) coarse rows row y reads, as filter input, in slot
  // r % 3; only the columns the span reads.
  const auto [first, columns] = coarseColumnsFor(xBegin, xEnd, fineWidth, wrap360);
  const RowSpan rows = coarseRowsFor(y, y + 1, fineHeight);
  for (int r = rows.first; r < rows.first + rows.count; ++r)
    coveredRow(coarse + static_cast<size_t>(r - firstRow) * cw + first, static_cast<size_t>(columns),
               &sums[(r % 3) * cw] + first);
  auto coarseRow = [&](int r) {
    return (r >= rows.first && r < rows.first + rows.count) ? &sums[(r % 3) * cw] : zeroRow.data();
  };
  expandFromSums(coarseRow, fineWidth, y, wrap360, xBegin, xEnd, vertical.data(), out);
}

void expandLevel(const WorkPixel* coarse, int fineWidth, int fineHeight, WorkPixel* fine,
                 int operation, bool wrap360) {
  checkOperation(operation);
  if (fineWidth <= 0 || fineHeight <= 0) return;
  // Each fine row reads coarse rows and writes only itself.
  forRowRanges(fineHeight, static_cast<size_t>(fineWidth), [&](int begin, int end) {
    expandRows(coarse, fineWidth, fineHeight, fine, operation, wrap360, begin, end);
  });
}
