#include "engine/imaging/common_cover.h"

#include <algorithm>

Region commonCoverRegion(const std::vector<CoveringFrame>& frames, int canvasWidth,
                         int canvasHeight) {
  if (canvasWidth <= 0 || canvasHeight <= 0) return {};
  // The covered columns of each row. Every frame covers a convex area, so
  // their intersection is convex: the columns that a row range [y0, y1]
  // has in common are those that its two end rows have in common.
  std::vector<int> first(static_cast<size_t>(canvasHeight), 0);
  std::vector<int> last(static_cast<size_t>(canvasHeight), canvasWidth - 1);
  for (const CoveringFrame& f : frames) {
    for (int y = 0; y < canvasHeight; ++y) {
      const ColumnSpan span = coveredColumns(f.transform, f.width, f.height, y, canvasWidth);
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
      if (x0 > x1) continue;
      const int64_t area = static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
      if (area > bestArea) {
        bestArea = area;
        best = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
      }
    }
  }
  return best;
}
