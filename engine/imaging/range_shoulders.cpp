// Shoulders as a quadratic bend: with knee k = WORK_MAX - w and span 2 w,
// v in [k, k + 2 w] -> v - (v - k)^2 / (4 w), which is k at the knee with
// slope 1 and WORK_MAX at k + 2 w with slope 0. The bottom is its mirror.
#include "engine/imaging/range_shoulders.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/base/parallel_rows.h"

namespace {

struct Shoulder {
  int64_t knee, span;
  // The bent value of v >= knee (beyond the span: WORK_MAX).
  int64_t top(int64_t v) const {
    const int64_t d = std::min(v - knee, span);
    return knee + d - (d * d) / (2 * span);
  }
};

inline int16_t saturate(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// The darkest value of a pixel: luma in Y Cb Cr, else its smallest component.
inline int darkest(const WorkPixel& p, bool ycc) { return ycc ? p.g : std::min({p.r, p.g, p.b}); }

// The bottom shoulder's width: the widest of width, width / 2, width / 4 ...
// (not below narrowest) that bends at most shareLimit of the covered pixels.
int64_t bottomWidth(const WorkPixel* image, size_t count, const RangeShoulderSettings& settings, int64_t width) {
  std::vector<int64_t> widths{width};
  while (widths.back() / 2 >= std::max(settings.narrowestBottom, 1)) widths.push_back(widths.back() / 2);
  std::vector<size_t> inside(widths.size(), 0);
  size_t covered = 0;
  const bool ycc = settings.colorspace == 1;
  for (size_t i = 0; i < count; ++i) {
    if (image[i].a == 0) continue;
    ++covered;
    const int v = darkest(image[i], ycc);
    if (v < 0) continue;
    for (size_t k = 0; k < widths.size() && v < widths[k]; ++k) ++inside[k];
  }
  for (size_t k = 0; k < widths.size(); ++k)
    if (static_cast<double>(inside[k]) <= settings.bottomShareLimit * static_cast<double>(covered)) return widths[k];
  return widths.back();
}

void bendPixel(WorkPixel& p, const Shoulder& s, const Shoulder& bottom, bool ycc) {
  if (ycc) {
    int64_t y = p.g;
    if (y > s.knee) y = s.top(y);
    else if (WORK_MAX - y > bottom.knee) y = WORK_MAX - bottom.top(WORK_MAX - y);
    p.g = saturate(y);
    return;
  }
  const int64_t m = std::max({p.r, p.g, p.b});
  if (m > s.knee) {
    const int64_t bent = s.top(m);
    p.r = saturate(p.r * bent / m);
    p.g = saturate(p.g * bent / m);
    p.b = saturate(p.b * bent / m);
  }
  const int64_t n = std::min({p.r, p.g, p.b});
  if (WORK_MAX - n > bottom.knee) {
    const int64_t lift = WORK_MAX - bottom.top(WORK_MAX - n) - n;
    p.r = saturate(p.r + lift);
    p.g = saturate(p.g + lift);
    p.b = saturate(p.b + lift);
  }
}

}  // namespace

void bendRangeShoulders(WorkPixel* image, size_t count, const RangeShoulderSettings& settings) {
  const int64_t width = std::clamp(settings.width, 1, WORK_MAX / 2);
  const Shoulder shoulder{WORK_MAX - width, 2 * width};
  const int64_t lowWidth = bottomWidth(image, count, settings, width);
  const Shoulder bottom{WORK_MAX - lowWidth, 2 * lowWidth};
  const bool ycc = settings.colorspace == 1;
  constexpr size_t kRun = 4096;
  const int runs = static_cast<int>((count + kRun - 1) / kRun);
  forRowRanges(runs, kRun, [&](int begin, int end) {
    const size_t last = std::min(count, static_cast<size_t>(end) * kRun);
    for (size_t i = static_cast<size_t>(begin) * kRun; i < last; ++i)
      if (image[i].a != 0) bendPixel(image[i], shoulder, bottom, ycc);
  });
}
