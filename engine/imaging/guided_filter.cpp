// Guided filter in two streamed passes of box sums: the first gathers the
// window statistics of guide and map and fits each window's line (a, b);
// the second averages the lines over the windows covering a pixel.
#include "engine/imaging/guided_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kMapMax = 65535.0;
// Fixed-point scale of the fitted lines, so that their window sums are
// exact integers too.
constexpr double kLineScale = 1 << 24;

using Row = std::vector<int64_t>;

// Horizontal window sums of one row: out[x] = sum of in[x-r..x+r], the
// window clipped at the edges or wrapped around them.
class RowBox {
 public:
  RowBox(int width, int radius, bool wrap)
      : width_(width), radius_(wrap ? std::min(radius, (width - 1) / 2) : radius), wrap_(wrap),
        prefix_(static_cast<size_t>(width + 2 * radius_ + 1)) {}

  void sum(const int64_t* in, int64_t* out) {
    const int w = width_, r = radius_;
    prefix_[0] = 0;
    if (wrap_) {
      for (int i = 0; i < w + 2 * r; ++i) prefix_[i + 1] = prefix_[i] + in[((i - r) % w + w) % w];
      for (int x = 0; x < w; ++x) out[x] = prefix_[x + 2 * r + 1] - prefix_[x];
    } else {
      for (int i = 0; i < w; ++i) prefix_[i + 1] = prefix_[i] + in[i];
      for (int x = 0; x < w; ++x)
        out[x] = prefix_[std::min(x + r, w - 1) + 1] - prefix_[std::max(x - r, 0)];
    }
  }

 private:
  int width_, radius_;
  bool wrap_;
  Row prefix_;
};

// Vertical window sums of `planes` planes of horizontal sums, rows fed in
// order: after row t is fed, the sums of rows t-2r..t (clipped) are ready,
// the window of row t-r.
class ColumnBox {
 public:
  ColumnBox(int planes, int width, int radius)
      : planes_(planes), width_(static_cast<size_t>(width)), slots_(2 * radius + 1),
        ring_(static_cast<size_t>(planes * slots_) * width_), sums_(planes * width_) {}

  // Adds row t (null: past the last row, nothing is added) and drops the
  // row that left the window.
  void feed(int t, const int64_t* rows) {
    int64_t* slot = &ring_[static_cast<size_t>(t % slots_) * planes_ * width_];
    const size_t n = planes_ * width_;
    if (t >= slots_)
      for (size_t i = 0; i < n; ++i) sums_[i] -= slot[i];
    if (rows != nullptr) {
      for (size_t i = 0; i < n; ++i) sums_[i] += rows[i];
      std::copy(rows, rows + n, slot);
    } else {
      std::fill(slot, slot + n, 0);
    }
  }
  const int64_t* plane(int p) const { return &sums_[static_cast<size_t>(p) * width_]; }

 private:
  size_t planes_, width_;
  int slots_;
  Row ring_, sums_;
};

}  // namespace

void guidedFilter(const GuideRow& guideRow, uint16_t* map, int width, int height,
                  const GuidedFilterParams& params) {
  if (width <= 0 || height <= 0) return;
  const int r = std::max(0, params.radius);
  const size_t w = static_cast<size_t>(width);
  RowBox rowBox(width, r, params.wrapColumns);
  // Pass 1 planes: count, guide, map, guide^2, guide x map.
  ColumnBox stats(5, width, r);
  // Pass 2 planes: the lines' slope and offset; with them the window
  // counts of the rows waiting for their output.
  ColumnBox lines(2, width, r);
  const int slots = 2 * r + 1;
  Row counts(static_cast<size_t>(slots) * w);
  std::vector<int32_t> guide(w);
  Row values(5 * w), boxed(5 * w);
  const double guideScale = 1.0 / kGuideMax, mapScale = 1.0 / kMapMax;

  // Fits the lines of window row c and feeds them to pass 2.
  auto fitRow = [&](int c) {
    const int64_t* n = stats.plane(0);
    const int64_t *sI = stats.plane(1), *sP = stats.plane(2), *sII = stats.plane(3),
                  *sIP = stats.plane(4);
    guideRow(c, guide.data());
    int64_t* a = values.data();
    int64_t* b = values.data() + w;
    for (size_t x = 0; x < w; ++x) {
      a[x] = b[x] = 0;
      if (n[x] == 0 || guide[x] < 0) continue;
      const double inv = 1.0 / static_cast<double>(n[x]);
      const double mI = static_cast<double>(sI[x]) * inv * guideScale;
      const double mP = static_cast<double>(sP[x]) * inv * mapScale;
      const double var = static_cast<double>(sII[x]) * inv * guideScale * guideScale - mI * mI;
      const double cov = static_cast<double>(sIP[x]) * inv * guideScale * mapScale - mI * mP;
      const double slope = cov / (std::max(var, 0.0) + params.epsilon);
      a[x] = std::llround(slope * kLineScale);
      b[x] = std::llround((mP - slope * mI) * kLineScale);
    }
    std::copy(n, n + w, &counts[static_cast<size_t>(c % slots) * w]);
    rowBox.sum(a, boxed.data());
    rowBox.sum(b, boxed.data() + w);
    lines.feed(c, boxed.data());
  };

  // Writes output row o from the averaged lines.
  auto outputRow = [&](int o) {
    const int64_t* n = &counts[static_cast<size_t>(o % slots) * w];
    const int64_t *sA = lines.plane(0), *sB = lines.plane(1);
    guideRow(o, guide.data());
    uint16_t* out = map + static_cast<size_t>(o) * w;
    for (size_t x = 0; x < w; ++x) {
      if (guide[x] < 0 || n[x] == 0) continue;
      const double inv = 1.0 / (static_cast<double>(n[x]) * kLineScale);
      const double q = static_cast<double>(sA[x]) * inv * guide[x] * guideScale +
                       static_cast<double>(sB[x]) * inv;
      out[x] = static_cast<uint16_t>(std::clamp(std::lround(q * kMapMax), 0L, 65535L));
    }
  };

  // Step t feeds map row t (read before any output row overwrites it:
  // output rows trail by 2r), fits window row t-r and outputs row t-2r.
  for (int t = 0; t < height + 2 * r; ++t) {
    if (t < height) {
      guideRow(t, guide.data());
      const uint16_t* p = map + static_cast<size_t>(t) * w;
      for (size_t x = 0; x < w; ++x) {
        const bool covered = guide[x] >= 0;
        const int64_t I = covered ? guide[x] : 0, P = covered ? p[x] : 0;
        values[x] = covered ? 1 : 0;
        values[w + x] = I;
        values[2 * w + x] = P;
        values[3 * w + x] = I * I;
        values[4 * w + x] = I * P;
      }
      for (int q = 0; q < 5; ++q) rowBox.sum(&values[q * w], &boxed[q * w]);
      stats.feed(t, boxed.data());
    } else if (t < height + r) {
      stats.feed(t, nullptr);
    }
    const int c = t - r;
    if (c >= 0 && c < height) fitRow(c);
    else if (c >= height) lines.feed(c, nullptr);
    const int o = t - 2 * r;
    if (o >= 0) outputRow(o);
  }
}
