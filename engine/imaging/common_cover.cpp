#include "engine/imaging/common_cover.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// The transform to coordinates within the frame's own pixels.
FrameTransform fromFrameOrigin(const CoveringFrame& f) {
  FrameTransform t = f.transform;
  for (int col = 0; col < 3; ++col) {
    t.matrix[0][col] -= f.x * f.transform.matrix[2][col];
    t.matrix[1][col] -= f.y * f.transform.matrix[2][col];
  }
  return t;
}

// The same frame with x and y exchanged on both sides of the transform.
CoveringFrame transposed(const CoveringFrame& f) {
  CoveringFrame t = f;
  std::swap(t.width, t.height);
  std::swap(t.x, t.y);
  double(&m)[3][3] = t.transform.matrix;
  std::swap(m[0], m[1]);
  for (double(&row)[3] : m) std::swap(row[0], row[1]);
  return t;
}

// The search on rows: every pair of a first and a last row.
Region largestOverRowPairs(const std::vector<CoveringFrame>& frames, int canvasWidth,
                           int canvasHeight) {
  // The covered columns of each row. Every frame covers a convex area, so
  // their intersection is convex: the columns that a row range [y0, y1]
  // has in common are those that its two end rows have in common, and
  // they only shrink as the range grows.
  std::vector<int> first(static_cast<size_t>(canvasHeight), 0);
  std::vector<int> last(static_cast<size_t>(canvasHeight), canvasWidth - 1);
  for (const CoveringFrame& f : frames) {
    const FrameTransform t = fromFrameOrigin(f);
    for (int y = 0; y < canvasHeight; ++y) {
      const ColumnSpan span = coveredColumns(t, f.width, f.height, y, canvasWidth);
      first[static_cast<size_t>(y)] = std::max(first[static_cast<size_t>(y)], span.first);
      last[static_cast<size_t>(y)] = std::min(last[static_cast<size_t>(y)], span.last);
    }
  }
  Region best;
  int64_t bestArea = 0;
  for (int y0 = 0; y0 < canvasHeight; ++y0) {
    if (first[static_cast<size_t>(y0)] > last[static_cast<size_t>(y0)]) continue;
    for (int y1 = y0; y1 < canvasHeight; ++y1) {
      const int x0 = std::max(first[static_cast<size_t>(y0)], first[static_cast<size_t>(y1)]);
      const int x1 = std::min(last[static_cast<size_t>(y0)], last[static_cast<size_t>(y1)]);
      // Longer ranges have no more columns in common.
      const int64_t width = x1 - x0 + 1;
      if (width <= 0 || width * (canvasHeight - y0) <= bestArea) break;
      const int64_t area = width * (y1 - y0 + 1);
      if (area > bestArea) {
        bestArea = area;
        best = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
      }
    }
  }
  return best;
}

}  // namespace

Region commonCoverRegion(const std::vector<CoveringFrame>& frames, int canvasWidth,
                         int canvasHeight) {
  if (canvasWidth <= 0 || canvasHeight <= 0) return {};
  if (canvasHeight <= canvasWidth) return largestOverRowPairs(frames, canvasWidth, canvasHeight);
  // A tall canvas is searched on its columns.
  std::vector<CoveringFrame> turned;
  for (const CoveringFrame& f : frames) turned.push_back(transposed(f));
  const Region r = largestOverRowPairs(turned, canvasHeight, canvasWidth);
  return {r.y, r.x, r.height, r.width};
}
