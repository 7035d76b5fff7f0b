#include "engine/imaging/plane_expand.h"

#include <algorithm>
#include <vector>

#include "engine/base/parallel_rows.h"
#include "engine/base/vector_kernel.h"
#include "engine/imaging/pyramid_filters.h"

namespace {

// Column sums of the coarse rows around one fine row: (1, 8, 1) over rows
// a, b, c for an even row, (5, 5) over a and b for an odd one (c unused).
// sum adds the values that carry data, weight counts them.
VECTOR_KERNEL void verticalSums(const int16_t* a, const int16_t* b, const int16_t* c, bool even,
                                int count, int32_t* sum, int32_t* weight) {
  auto value = [](int16_t v) { return v < 0 ? 0 : static_cast<int32_t>(v); };
  auto counted = [](int16_t v) { return v < 0 ? 0 : 1; };
  if (even) {
    for (int x = 0; x < count; ++x) {
      sum[x] = value(a[x]) + 8 * value(b[x]) + value(c[x]);
      weight[x] = counted(a[x]) + 8 * counted(b[x]) + counted(c[x]);
    }
  } else {
    for (int x = 0; x < count; ++x) {
      sum[x] = 5 * (value(a[x]) + value(b[x]));
      weight[x] = 5 * (counted(a[x]) + counted(b[x]));
    }
  }
}

// The float quotient truncated, as normalisedPixel takes it (exact: see
// filter_lanes.h); kNoValue for an empty window.
inline int16_t quotient(int32_t sum, int32_t weight) {
  return weight == 0 ? kNoValue
                     : static_cast<int16_t>(static_cast<int32_t>(
                           static_cast<float>(sum) / static_cast<float>(weight)));
}

// Fine column 2k reads padded columns k, k+1, k+2 with (1, 8, 1); fine
// column 2k + 1 reads k+1, k+2 with (5, 5). s and w have one column of
// padding on either side.
VECTOR_KERNEL void horizontalRow(const int32_t* s, const int32_t* w, int fineWidth,
                                 int16_t* even, int16_t* odd) {
  const int pairs = (fineWidth + 1) / 2;
  for (int k = 0; k < pairs; ++k)
    even[k] = quotient(s[k] + s[k + 2] + 8 * s[k + 1], w[k] + w[k + 2] + 8 * w[k + 1]);
  for (int k = 0; k < fineWidth / 2; ++k)
    odd[k] = quotient(5 * (s[k + 1] + s[k + 2]), 5 * (w[k + 1] + w[k + 2]));
}

}  // namespace

void expandPlaneRows(const int16_t* coarse, RowSpan span, int fineWidth, int fineHeight,
                     int16_t* fine, int yBegin, int yEnd, bool wrap360) {
  const LevelDims cd = levelSize(fineWidth, fineHeight, 1);
  const auto cw = static_cast<size_t>(cd.width);
  const std::vector<int16_t> noRow(cw, kNoValue);
  std::vector<int32_t> sum(cw + 2), weight(cw + 2);
  std::vector<int16_t> even(cw), odd(cw);
  // Rows outside the level carry no data.
  auto coarseRow = [&](int r) {
    return r >= 0 && r < cd.height ? coarse + static_cast<size_t>(r - span.first) * cw
                                   : noRow.data();
  };
  const int width = cd.width;
  for (int y = yBegin; y < yEnd; ++y) {
    if (y % 2 == 0)
      verticalSums(coarseRow(y / 2 - 1), coarseRow(y / 2), coarseRow(y / 2 + 1), true, width,
                   sum.data() + 1, weight.data() + 1);
    else
      verticalSums(coarseRow((y - 1) / 2), coarseRow((y + 1) / 2), nullptr, false, width,
                   sum.data() + 1, weight.data() + 1);
    sum[0] = wrap360 ? sum[cw] : 0;
    weight[0] = wrap360 ? weight[cw] : 0;
    sum[cw + 1] = wrap360 ? sum[1] : 0;
    weight[cw + 1] = wrap360 ? weight[1] : 0;
    horizontalRow(sum.data(), weight.data(), fineWidth, even.data(), odd.data());
    int16_t* out = fine + static_cast<size_t>(y - yBegin) * static_cast<size_t>(fineWidth);
    for (int k = 0; k < fineWidth / 2; ++k) {
      out[2 * k] = even[static_cast<size_t>(k)];
      out[2 * k + 1] = odd[static_cast<size_t>(k)];
    }
    if (fineWidth % 2 != 0) out[fineWidth - 1] = even[static_cast<size_t>(fineWidth / 2)];
  }
}

void expandPlane(const int16_t* coarse, int fineWidth, int fineHeight, int16_t* fine,
                 bool wrap360) {
  if (fineWidth <= 0 || fineHeight <= 0) return;
  // Each fine row reads coarse rows and writes only itself.
  forRowRanges(fineHeight, static_cast<size_t>(fineWidth), [&](int begin, int end) {
    expandPlaneRows(coarse, {0, levelSize(fineWidth, fineHeight, 1).height}, fineWidth,
                    fineHeight, fine + static_cast<size_t>(begin) * static_cast<size_t>(fineWidth),
                    begin, end, wrap360);
  });
}
