/*
 * Guards the size of the output canvas built from the placed input regions. One check stops when
 * the canvas area exceeds kCanvasSpreadLimit times the largest input's area; another stops when
 * the canvas's WorkPixel buffer needs more bytes than are available, which usableMemoryBytes
 * estimates from physical memory capped by the address-space and data limits. Both report through
 * fatalError, naming the input whose removal shrinks the span of the rest the most, as found by
 * inputWideningCanvas. Both return quietly when there are no input names.
 */
#include "engine/app/canvas_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "engine/base/fatal_error.h"

namespace {

double megabytes(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Area spanned by every region but the one at `skip`.
double spanWithout(const std::vector<Region>& regions, size_t skip) {
  bool any = false;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  for (size_t k = 0; k < regions.size(); ++k) {
    if (k == skip) continue;
    const Region& r = regions[k];
    const int64_t l = r.x, t = r.y, rr = int64_t{r.x} + r.width, b = int64_t{r.y} + r.height;
    left = any ? std::min(left, l) : l;
    top = any ? std::min(top, t) : t;
    right = any ? std::max(right, rr) : rr;
    bottom = any ? std::max(bottom, b) : b;
    any = true;
  }
  // An empty list, or a single region that is skipped, spans 0.
  return any ? static_cast<double>(right - left) * static_cast<double>(bottom - top) : 0.0;
}

}  // namespace

uint64_t usableMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // When sysconf fails the start is UINT64_MAX, so only a finite resource limit can lower it.
  uint64_t usable = pages > 0 && pageSize > 0
                        ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)
                        : UINT64_MAX;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit {};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      usable = std::min<uint64_t>(usable, limit.rlim_cur);
  }
  return usable;
}

size_t inputWideningCanvas(const std::vector<Region>& regions) {
  // Of two inputs alone either leaves the other's area: the one placed
  // away from the origin is taken, as placement tags are what moved it.
  const auto offset = [](const Region& r) { return std::abs(int64_t{r.x}) + std::abs(int64_t{r.y}); };
  size_t culprit = 0;
  double smallest = -1.0;
  for (size_t k = 0; k < regions.size(); ++k) {
    const double span = spanWithout(regions, k);
    // Ties go to the region farther from the origin: A at (0,0) and B at (50,0), both 100x100,
    // each leave 10000 without the other, so B's offset of 50 makes index 1 the culprit.
    if (smallest < 0.0 || span < smallest ||
        (span == smallest && offset(regions[k]) > offset(regions[culprit]))) {
      smallest = span;
      culprit = k;
    }
  }
  return culprit;
}

void checkCanvasSpread(const Region& canvas, const std::vector<Region>& regions,
                       const std::vector<std::string>& inputs) {
  double largest = 0;
  for (const Region& r : regions)
    largest = std::max(largest, static_cast<double>(r.width) * static_cast<double>(r.height));
  const double area = static_cast<double>(canvas.width) * static_cast<double>(canvas.height);
  // A canvas exactly at the limit passes.
  if (area <= kCanvasSpreadLimit * largest || inputs.empty()) return;
  // The clamp keeps the index inside inputs when there are more regions than names.
  const size_t culprit = std::min(inputWideningCanvas(regions), inputs.size() - 1);
  char sizes[160];
  std::snprintf(sizes, sizeof sizes, "%dx%d pixels is more than %d times the largest input",
                canvas.width, canvas.height, kCanvasSpreadLimit);
  fatalError("The output canvas of " + std::string(sizes) + " (made so large by the placement of " +
             inputs[culprit] + "); --allow-large-canvas accepts it");
}

void checkCanvasFits(const Region& canvas, const std::vector<Region>& regions,
                     const std::vector<std::string>& inputs, uint64_t available) {
  // The product is taken in 64 bits, so a large width times height cannot overflow int.
  const uint64_t needed = static_cast<uint64_t>(canvas.width) * static_cast<uint64_t>(canvas.height) *
                          sizeof(WorkPixel);
  if (needed <= available || inputs.empty()) return;
  const size_t culprit = std::min(inputWideningCanvas(regions), inputs.size() - 1);
  char sizes[160];
  std::snprintf(sizes, sizeof sizes, "%dx%d pixels needs %.0f MB of memory, more than the %.0f MB available",
                canvas.width, canvas.height, megabytes(needed), megabytes(available));
  fatalError("The output canvas of " + std::string(sizes) + " (made so large by the placement of " +
             inputs[culprit] + ")");
}
