// Guided filter in two streamed passes of box sums: the first gathers the
// window statistics of guide and map and fits each window's line (a, b);
// the second averages the lines over the windows covering a pixel. The
// rows are split into bands that run on separate cores; a band reads the
// few map rows beyond its ends from a copy taken before any band writes.
#include "engine/imaging/guided_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/parallel_rows.h"

namespace {

constexpr double kMapMax = 65535.0;
// Fixed-point scale of the fitted lines, so that their window sums are
// exact integers too.
constexpr double kLineScale = 1 << 24;

using Row = std::vector<int64_t>;

// Nearest integer, halves away from zero (as llround, without the library
// call in the pixel loops).
inline int64_t nearest(double v) {
  return v >= 0.0 ? static_cast<int64_t>(v + 0.5) : -static_cast<int64_t>(0.5 - v);
}

// Horizontal window sums of one row: out[x] = sum of in[x-r..x+r], the
// window clipped at the edges or wrapped around them.
class RowBox {
 public:
  RowBox(int width, int radius, bool wrap)
      : width_(width), radius_(wrap ? std::min(radius, (width - 1) / 2) : radius), wrap_(wrap),
        prefix_(static_cast<size_t>(width + 2 * radius_ + 1)) {
    if (wrap_)
      for (int i = 0; i < width_ + 2 * radius_; ++i)
        source_.push_back(((i - radius_) % width_ + width_) % width_);
  }

  void sum(const int64_t* in, int64_t* out) {
    const int w = width_, r = radius_;
    prefix_[0] = 0;
    if (wrap_) {
      for (int i = 0; i < w + 2 * r; ++i) prefix_[i + 1] = prefix_[i] + in[source_[i]];
      for (int x = 0; x < w; ++x) out[x] = prefix_[x + 2 * r + 1] - prefix_[x];
      return;
    }
    for (int i = 0; i < w; ++i) prefix_[i + 1] = prefix_[i] + in[i];
    // Inner windows without the edge clipping, so that the loop vectorises.
    const int left = std::min(r, w), right = std::max(left, w - r);
    for (int x = 0; x < left; ++x)
      out[x] = prefix_[std::min(x + r, w - 1) + 1] - prefix_[std::max(x - r, 0)];
    for (int x = left; x < right; ++x) out[x] = prefix_[x + r + 1] - prefix_[x - r];
    for (int x = right; x < w; ++x)
      out[x] = prefix_[std::min(x + r, w - 1) + 1] - prefix_[std::max(x - r, 0)];
  }

 private:
  int width_, radius_;
  bool wrap_;
  Row prefix_;
  std::vector<int> source_;  // wrapped: the column each padded place reads
};

// Vertical window sums of `planes` planes of horizontal sums over the last
// 2r+1 rows fed (a row past the picture's end is fed as zeros).
class ColumnBox {
 public:
  ColumnBox(int planes, int width, int radius)
      : size_(static_cast<size_t>(planes) * static_cast<size_t>(width)),
        width_(static_cast<size_t>(width)), slots_(2 * radius + 1),
        ring_(static_cast<size_t>(slots_) * size_), sums_(size_) {}

  // Adds row t (null: zeros) and drops the row fed 2r+1 rows before.
  void feed(int t, const int64_t* rows) {
    int64_t* slot = &ring_[static_cast<size_t>(t % slots_) * size_];
    int64_t* sums = sums_.data();
    if (rows != nullptr) {
      for (size_t i = 0; i < size_; ++i) {
        sums[i] += rows[i] - slot[i];
        slot[i] = rows[i];
      }
    } else {
      for (size_t i = 0; i < size_; ++i) sums[i] -= slot[i];
      std::fill(slot, slot + size_, 0);
    }
  }
  const int64_t* plane(int p) const { return &sums_[static_cast<size_t>(p) * width_]; }

 private:
  size_t size_, width_;
  int slots_;
  Row ring_, sums_;
};

// The map rows of one band [begin, end) and the 2r rows beyond either end,
// those from copies taken before the bands start.
struct BandRows {
  uint16_t* map;
  size_t width;
  int begin, end, reach;
  const std::vector<uint16_t>* above;  // rows begin-reach .. begin-1
  const std::vector<uint16_t>* below;  // rows end .. end+reach-1
  const uint16_t* row(int y) const {
    if (y < begin) return above->data() + static_cast<size_t>(y - (begin - reach)) * width;
    if (y >= end) return below->data() + static_cast<size_t>(y - end) * width;
    return map + static_cast<size_t>(y) * width;
  }
};

void filterBand(const GuideRow& guideRow, const BandRows& band, int height,
                const GuidedFilterParams& params) {
  const int r = std::max(0, params.radius);
  const int width = static_cast<int>(band.width);
  const size_t w = band.width;
  RowBox rowBox(width, r, params.wrapColumns);
  // Pass 1 planes: count, guide, map, guide^2, guide x map.
  ColumnBox stats(5, width, r);
  // Pass 2 planes: the lines' slope and offset; with them the window
  // counts of the rows waiting for their output.
  ColumnBox lines(2, width, r);
  const int slots = 2 * r + 1;
  Row counts(static_cast<size_t>(slots) * w);
  // The guide rows of the last 2r+1 rows fed: fitting and output use them.
  std::vector<int32_t> guides(static_cast<size_t>(slots) * w);
  auto guideOf = [&](int y) { return &guides[static_cast<size_t>(y % slots) * w]; };
  Row values(5 * w), boxed(5 * w);
  const double guideScale = 1.0 / kGuideMax, mapScale = 1.0 / kMapMax;
  // 1 / n for every window count n, looked up instead of divided.
  std::vector<double> reciprocal(static_cast<size_t>(slots * slots) + 1, 0.0);
  for (size_t k = 1; k < reciprocal.size(); ++k) reciprocal[k] = 1.0 / static_cast<double>(k);

  // Fits the lines of window row c and feeds them to pass 2.
  auto fitRow = [&](int c) {
    const int64_t* n = stats.plane(0);
    const int64_t *sI = stats.plane(1), *sP = stats.plane(2), *sII = stats.plane(3),
                  *sIP = stats.plane(4);
    const int32_t* guide = guideOf(c);
    int64_t* a = values.data();
    int64_t* b = values.data() + w;
    for (size_t x = 0; x < w; ++x) {
      a[x] = b[x] = 0;
      if (n[x] == 0 || guide[x] < 0) continue;
      const double inv = reciprocal[static_cast<size_t>(n[x])];
      const double mI = static_cast<double>(sI[x]) * inv * guideScale;
      const double mP = static_cast<double>(sP[x]) * inv * mapScale;
      const double var = static_cast<double>(sII[x]) * inv * guideScale * guideScale - mI * mI;
      const double cov = static_cast<double>(sIP[x]) * inv * guideScale * mapScale - mI * mP;
      const double slope = cov / (std::max(var, 0.0) + params.epsilon);
      a[x] = nearest(slope * kLineScale);
      b[x] = nearest((mP - slope * mI) * kLineScale);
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
    const int32_t* guide = guideOf(o);
    uint16_t* out = band.map + static_cast<size_t>(o) * w;
    for (size_t x = 0; x < w; ++x) {
      if (guide[x] < 0 || n[x] == 0) continue;
      const double inv = reciprocal[static_cast<size_t>(n[x])] / kLineScale;
      const double q = static_cast<double>(sA[x]) * inv * guide[x] * guideScale +
                       static_cast<double>(sB[x]) * inv;
      out[x] = static_cast<uint16_t>(std::clamp<int64_t>(nearest(q * kMapMax), 0, 65535));
    }
  };

  // Step t feeds map row t, fits window row t-r and outputs row t-2r; the
  // band starts feeding 2r rows before its first output row.
  const int firstFit = std::max(0, band.begin - r);
  for (int t = std::max(0, band.begin - 2 * r); t < band.end + 2 * r; ++t) {
    if (t < height) {
      int32_t* guide = guideOf(t);
      guideRow(t, guide);
      const uint16_t* p = band.row(t);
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
    if (c >= firstFit && c < height) fitRow(c);
    else if (c >= height) lines.feed(c, nullptr);
    const int o = t - 2 * r;
    if (o >= band.begin && o < band.end) outputRow(o);
  }
}

}  // namespace

void guidedFilter(const GuideRow& guideRow, uint16_t* map, int width, int height,
                  const GuidedFilterParams& params) {
  if (width <= 0 || height <= 0) return;
  const int reach = 2 * std::max(0, params.radius);
  const size_t w = static_cast<size_t>(width);
  // Bands of at least 64 rows, so that the rows read twice stay few.
  const int bands = std::clamp(height / 64, 1, std::max(1, rowRangeThreads()));
  std::vector<int> starts(static_cast<size_t>(bands) + 1);
  for (int k = 0; k <= bands; ++k)
    starts[static_cast<size_t>(k)] = static_cast<int>(static_cast<int64_t>(height) * k / bands);
  std::vector<std::vector<uint16_t>> above(static_cast<size_t>(bands)),
      below(static_cast<size_t>(bands));
  for (int k = 0; k < bands; ++k) {
    const int b = starts[static_cast<size_t>(k)], e = starts[static_cast<size_t>(k) + 1];
    const int top = std::max(0, b - reach), bottom = std::min(height, e + reach);
    above[static_cast<size_t>(k)].assign(map + static_cast<size_t>(top) * w, map + static_cast<size_t>(b) * w);
    // Rows beyond the band are read from index 0 on; above starts at b-reach.
    if (top > b - reach)
      above[static_cast<size_t>(k)].insert(above[static_cast<size_t>(k)].begin(),
                                           static_cast<size_t>(top - (b - reach)) * w, 0);
    below[static_cast<size_t>(k)].assign(map + static_cast<size_t>(e) * w, map + static_cast<size_t>(bottom) * w);
  }
  forRowRanges(bands, w * static_cast<size_t>(height / bands), [&](int first, int last) {
    for (int k = first; k < last; ++k) {
      const BandRows band{map, w, starts[static_cast<size_t>(k)], starts[static_cast<size_t>(k) + 1],
                          reach, &above[static_cast<size_t>(k)], &below[static_cast<size_t>(k)]};
      filterBand(guideRow, band, height, params);
    }
  });
}
