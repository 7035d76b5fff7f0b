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
#include "engine/base/vector_kernel.h"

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
    if (r == 1 && w >= 3) {
      // Three taps without a prefix row: the loop vectorises, the prefix
      // sum's chain does not.
      for (int x = 1; x < w - 1; ++x) out[x] = in[x - 1] + in[x] + in[x + 1];
      out[0] = (wrap_ ? in[w - 1] : 0) + in[0] + in[1];
      out[w - 1] = in[w - 2] + in[w - 1] + (wrap_ ? in[0] : 0);
      return;
    }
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

// Row t of the guide (filled in) and of the map to filter (returned,
// valid until the next call), for the rows of one band and the 2r rows
// beyond either end.
using RowSource = std::function<const uint16_t*(int t, int32_t* guide)>;

// The output rows [begin, end) of one band.
struct Band {
  uint16_t* out;
  size_t width;
  int begin, end;
};

// The rows of a map filtered in place: those of band [begin, end) and the
// 2r rows beyond either end, those from copies taken before the bands
// start.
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

constexpr double kGuideScale = 1.0 / kGuideMax, kMapScale = 1.0 / kMapMax;

// The line fitted to one window's sums of guide, map, guide^2 and guide x
// map, inv the reciprocal of its count: slope and offset, both times
// kLineScale.
inline void fitLine(double sI, double sP, double sII, double sIP, double inv, double epsilon,
                    double& slope, double& offset) {
  const double mI = sI * inv * kGuideScale;
  const double mP = sP * inv * kMapScale;
  const double var = sII * inv * kGuideScale * kGuideScale - mI * mI;
  const double cov = sIP * inv * kGuideScale * kMapScale - mI * mP;
  const double a = cov / (std::max(var, 0.0) + epsilon);
  slope = a * kLineScale;
  offset = (mP - a * mI) * kLineScale;
}

// The lines of one row of windows from the general window sums.
VECTOR_KERNEL void fitLines(const int64_t* sI, const int64_t* sP, const int64_t* sII,
                            const int64_t* sIP, const double* inv, size_t w, double epsilon,
                            double* slopes, double* offsets) {
  for (size_t x = 0; x < w; ++x)
    fitLine(static_cast<double>(sI[x]), static_cast<double>(sP[x]), static_cast<double>(sII[x]),
            static_cast<double>(sIP[x]), inv[x], epsilon, slopes[x], offsets[x]);
}

// Nearest integer, halves away from zero, in 32 bits: the rounded lines
// of 3 x 3 windows and their window sums stay inside them (kNarrowEpsilon).
inline int32_t nearest32(double v) {
  return v >= 0.0 ? static_cast<int32_t>(v + 0.5) : -static_cast<int32_t>(0.5 - v);
}

// Epsilon from which the 3 x 3 windows' lines fit in 32-bit sums. The
// slope is at most 0.25 / sqrt(epsilon) (|cov| <= sqrt(var(I) var(P)) and
// var(P) <= 1/4), the offset at most 1 more; nine of them times
// kLineScale stay below 2^31 while 9 x (1 + 0.25 / sqrt(epsilon)) x 2^24
// does, that is for epsilon above about 0.00036.
constexpr double kNarrowEpsilon = 0.0005;

// The reciprocals of one row of 3 x 3 windows' counts from the count
// rows' horizontal sums; 0 where the pixel has no data (it gets no line).
// 1.0 / n is the general path's looked-up reciprocal.
VECTOR_KERNEL void reciprocalsThree(const int32_t* __restrict n0, const int32_t* __restrict n1,
                                    const int32_t* __restrict n2, const int32_t* __restrict guide,
                                    size_t w, double* __restrict inv) {
  for (size_t x = 0; x < w; ++x) {
    const int32_t n = std::max(n0[x] + n1[x] + n2[x], 1);
    inv[x] = guide[x] < 0 ? 0.0 : 1.0 / static_cast<double>(n);
  }
}

// The rounded lines of one row of 3 x 3 windows from the horizontal sums
// of its three rows (k = 0, 1, 2) and the reciprocals of the window counts
// (0: no line). Every sum is an integer below 2^53, so the doubles hold
// the general sums' values exactly.
VECTOR_KERNEL void fitLinesThree(const int32_t* __restrict i0, const int32_t* __restrict i1,
                                 const int32_t* __restrict i2, const int32_t* __restrict p0,
                                 const int32_t* __restrict p1, const int32_t* __restrict p2,
                                 const int32_t* __restrict ii0, const int32_t* __restrict ii1,
                                 const int32_t* __restrict ii2, const double* __restrict ip0,
                                 const double* __restrict ip1, const double* __restrict ip2,
                                 const double* __restrict inv, size_t w, double epsilon,
                                 int32_t* __restrict slopes, int32_t* __restrict offsets) {
  for (size_t x = 0; x < w; ++x) {
    double slope, offset;
    fitLine(static_cast<double>(i0[x] + i1[x] + i2[x]), static_cast<double>(p0[x] + p1[x] + p2[x]),
            static_cast<double>(ii0[x]) + static_cast<double>(ii1[x]) + static_cast<double>(ii2[x]),
            ip0[x] + ip1[x] + ip2[x], inv[x], epsilon, slope, offset);
    const bool none = inv[x] == 0.0;
    slopes[x] = none ? 0 : nearest32(slope);
    offsets[x] = none ? 0 : nearest32(offset);
  }
}

// out[x] = in[x-1] + in[x] + in[x+1], clipped at the edges or wrapped.
template <typename Out>
void sumThree(const int32_t* in, size_t w, bool wrap, Out* out) {
  for (size_t x = 1; x + 1 < w; ++x)
    out[x] = static_cast<Out>(in[x - 1]) + static_cast<Out>(in[x]) + static_cast<Out>(in[x + 1]);
  out[0] = (wrap ? static_cast<Out>(in[w - 1]) : Out(0)) + static_cast<Out>(in[0]) +
           static_cast<Out>(in[1]);
  out[w - 1] = static_cast<Out>(in[w - 2]) + static_cast<Out>(in[w - 1]) +
               (wrap ? static_cast<Out>(in[0]) : Out(0));
}

// The horizontal sums of a row whose pixels all have data (at least 3
// columns), straight from guide and map: the sums sumThree gives of the
// per-pixel values, without storing those first.
VECTOR_KERNEL void sumFullRowThree(const int32_t* __restrict guide, const uint16_t* __restrict map,
                                   size_t w, bool wrap, int32_t* __restrict n,
                                   int32_t* __restrict g, int32_t* __restrict p,
                                   int32_t* __restrict gg, double* __restrict gp) {
  for (size_t x = 1; x + 1 < w; ++x) {
    const int32_t i0 = guide[x - 1], i1 = guide[x], i2 = guide[x + 1];
    const int32_t p0 = map[x - 1], p1 = map[x], p2 = map[x + 1];
    n[x] = 3;
    g[x] = i0 + i1 + i2;
    p[x] = p0 + p1 + p2;
    gg[x] = i0 * i0 + i1 * i1 + i2 * i2;
    gp[x] = static_cast<double>(i0 * p0) + static_cast<double>(i1 * p1) +
            static_cast<double>(i2 * p2);
  }
  // The ends: the column beyond wraps around or counts as nothing.
  for (size_t x : {size_t{0}, w - 1}) {
    int32_t sn = 0, sg = 0, sp = 0, sgg = 0;
    double sgp = 0.0;
    for (int d = -1; d <= 1; ++d) {
      const int64_t c = static_cast<int64_t>(x) + d;
      if (!wrap && (c < 0 || c >= static_cast<int64_t>(w))) continue;
      const size_t k = static_cast<size_t>((c + static_cast<int64_t>(w)) % static_cast<int64_t>(w));
      const int32_t i = guide[k], v = map[k];
      sn += 1, sg += i, sp += v, sgg += i * i, sgp += static_cast<double>(i * v);
    }
    n[x] = sn, g[x] = sg, p[x] = sp, gg[x] = sgg, gp[x] = sgp;
  }
}

// Window statistics of 3 x 3 windows (at least 3 columns): the horizontal
// sums of the last three rows fed, in 32-bit integers, guide x map in
// doubles (its sums pass 2^32). A third of the general sums' memory
// traffic, and no running column sums to update.
class ThreeRowStats {
 public:
  enum Plane { kCount, kGuide, kMap, kGuide2, kPlanes };

  ThreeRowStats(size_t width, bool wrap)
      : w_(width), wrap_(wrap), ints_(3 * kPlanes * width), products_(3 * width),
        zeroInts_(width, 0), zeroProducts_(width, 0.0), values_(5 * width) {}

  // Adds row t of the guide (-1: no data) and the map.
  void feed(int t, const int32_t* guide, const uint16_t* map) {
    const int s = t % 3;
    fed_[s] = t;
    int32_t *n = values_.data(), *g = n + w_, *p = g + w_, *gg = p + w_, *gp = gg + w_;
    int32_t least = 0;
    for (size_t x = 0; x < w_; ++x) least = std::min(least, guide[x]);
    full_[s] = least >= 0;
    if (full_[s]) {
      sumFullRowThree(guide, map, w_, wrap_, row(s, kCount), row(s, kGuide), row(s, kMap),
                      row(s, kGuide2), &products_[static_cast<size_t>(s) * w_]);
      return;
    }
    for (size_t x = 0; x < w_; ++x) {
      const bool covered = guide[x] >= 0;
      const int32_t I = covered ? guide[x] : 0, P = covered ? map[x] : 0;
      n[x] = covered ? 1 : 0;
      g[x] = I;
      p[x] = P;
      gg[x] = I * I;
      gp[x] = I * P;  // below 2^31: 16383 x 65535
    }
    for (int q = 0; q < kPlanes; ++q) sumThree(values_.data() + q * w_, w_, wrap_, row(s, q));
    sumThree(gp, w_, wrap_, &products_[static_cast<size_t>(s) * w_]);
  }

  // The rounded lines of window row c (rows c-1 .. c+1 not fed count as
  // zeros; the caller feeds rows in order). Returns the reciprocals of its
  // window counts: made in `inv` where a window row has pixels without
  // data, else rows kept for the purpose.
  const double* fit(int c, const int32_t* guide, double epsilon, double* inv, int32_t* slopes,
                    int32_t* offsets) {
    const int32_t* r[3][kPlanes];
    const double* gp[3];
    int rows = 0;
    bool full = true;
    for (int k = 0; k < 3; ++k) {
      const int y = c - 1 + k;
      const bool fed = y >= 0 && fed_[y % 3] == y;
      for (int q = 0; q < kPlanes; ++q) r[k][q] = fed ? row(y % 3, q) : zeroInts_.data();
      gp[k] = fed ? &products_[static_cast<size_t>(y % 3) * w_] : zeroProducts_.data();
      if (fed) ++rows, full = full && full_[y % 3];
    }
    const double* reciprocals = full ? fullReciprocals(rows) : inv;
    if (!full) reciprocalsThree(r[0][kCount], r[1][kCount], r[2][kCount], guide, w_, inv);
    fitLinesThree(r[0][kGuide], r[1][kGuide], r[2][kGuide], r[0][kMap], r[1][kMap], r[2][kMap],
                  r[0][kGuide2], r[1][kGuide2], r[2][kGuide2], gp[0], gp[1], gp[2], reciprocals,
                  w_, epsilon, slopes, offsets);
    return reciprocals;
  }

 private:
  int32_t* row(int slot, int plane) {
    return &ints_[(static_cast<size_t>(slot) * kPlanes + static_cast<size_t>(plane)) * w_];
  }
  const int32_t* row(int slot, int plane) const {
    return &ints_[(static_cast<size_t>(slot) * kPlanes + static_cast<size_t>(plane)) * w_];
  }

  // The reciprocals of the window counts where `rows` rows of the window
  // lie in the picture and all their pixels have data: 3 columns, 2 at
  // either edge unless they wrap.
  const double* fullReciprocals(int rows) {
    std::vector<double>& inv = fullReciprocals_[rows];
    if (inv.empty()) {
      inv.assign(w_, 1.0 / static_cast<double>(3 * rows));
      if (!wrap_) inv.front() = inv.back() = 1.0 / static_cast<double>(2 * rows);
    }
    return inv.data();
  }

  size_t w_;
  bool wrap_;
  int fed_[3] = {-1, -1, -1};  // the row each slot holds
  bool full_[3] = {false, false, false};  // every pixel of the slot's row has data
  std::vector<double> fullReciprocals_[4];
  std::vector<int32_t> ints_;
  std::vector<double> products_;
  std::vector<int32_t> zeroInts_;
  std::vector<double> zeroProducts_;
  std::vector<int32_t> values_;
};

// Output row from the window sums of the lines, inv the reciprocal of each
// pixel's window count (0: the pixel keeps its value). Clamping before the
// rounding gives what rounding and clamping gives, in 32-bit integers.
VECTOR_KERNEL void averageLines(const int64_t* sA, const int64_t* sB, const int32_t* guide,
                                const double* inv, size_t w, uint16_t* out) {
  for (size_t x = 0; x < w; ++x) {
    const double scale = inv[x] / kLineScale;
    const double q = static_cast<double>(sA[x]) * scale * guide[x] * kGuideScale +
                     static_cast<double>(sB[x]) * scale;
    const double v = std::clamp(q * kMapMax, 0.0, kMapMax);
    const auto value = static_cast<uint16_t>(static_cast<int32_t>(v + 0.5));
    out[x] = inv[x] == 0.0 ? out[x] : value;
  }
}

// averageLines for 3 x 3 windows: the horizontal sums of the lines of
// rows o-1, o and o+1 in 32-bit integers, whose conversion to double has
// vector instructions (64-bit integers' has not before AVX-512).
VECTOR_KERNEL void averageLinesThree(const int32_t* __restrict a0, const int32_t* __restrict a1,
                                     const int32_t* __restrict a2, const int32_t* __restrict b0,
                                     const int32_t* __restrict b1, const int32_t* __restrict b2,
                                     const int32_t* __restrict guide,
                                     const double* __restrict inv, size_t w,
                                     uint16_t* __restrict out) {
  for (size_t x = 0; x < w; ++x) {
    const double scale = inv[x] / kLineScale;
    const double q = static_cast<double>(a0[x] + a1[x] + a2[x]) * scale * guide[x] * kGuideScale +
                     static_cast<double>(b0[x] + b1[x] + b2[x]) * scale;
    const double v = std::clamp(q * kMapMax, 0.0, kMapMax);
    const auto value = static_cast<uint16_t>(static_cast<int32_t>(v + 0.5));
    out[x] = inv[x] == 0.0 ? out[x] : value;
  }
}

// The rounded lines of the last three window rows fitted, summed over
// three columns, with the reciprocals of their window counts.
class ThreeRowLines {
 public:
  ThreeRowLines(size_t width, bool wrap)
      : w_(width), wrap_(wrap), sums_(6 * width), inv_(3 * width), zeros_(width, 0),
        slopes_(width), offsets_(width) {}

  // Fits window row c from the statistics.
  void fit(ThreeRowStats& stats, int c, const int32_t* guide, double epsilon) {
    const int s = c % 3;
    fitted_[s] = c;
    reciprocals_[s] = stats.fit(c, guide, epsilon, inv(s), slopes_.data(), offsets_.data());
    sumThree(slopes_.data(), w_, wrap_, sum(s, 0));
    sumThree(offsets_.data(), w_, wrap_, sum(s, 1));
  }

  // Writes row o (rows o-1 .. o+1 not fitted, past the picture's end or
  // before the band's first fit, count as zeros).
  void output(int o, const int32_t* guide, uint16_t* out) const {
    const int32_t* a[3];
    const int32_t* b[3];
    for (int k = 0; k < 3; ++k) {
      const int y = o - 1 + k;
      const bool fitted = y >= 0 && fitted_[y % 3] == y;
      a[k] = fitted ? sum(y % 3, 0) : zeros_.data();
      b[k] = fitted ? sum(y % 3, 1) : zeros_.data();
    }
    averageLinesThree(a[0], a[1], a[2], b[0], b[1], b[2], guide, reciprocals_[o % 3], w_, out);
  }

 private:
  int32_t* sum(int slot, int plane) { return &sums_[(static_cast<size_t>(slot) * 2 + static_cast<size_t>(plane)) * w_]; }
  const int32_t* sum(int slot, int plane) const {
    return &sums_[(static_cast<size_t>(slot) * 2 + static_cast<size_t>(plane)) * w_];
  }
  double* inv(int slot) { return &inv_[static_cast<size_t>(slot) * w_]; }

  size_t w_;
  bool wrap_;
  int fitted_[3] = {-1, -1, -1};  // the window row each slot holds
  const double* reciprocals_[3] = {nullptr, nullptr, nullptr};  // of each slot's window counts
  std::vector<int32_t> sums_;
  std::vector<double> inv_;
  std::vector<int32_t> zeros_, slopes_, offsets_;
};

// The band with 3 x 3 windows (the weight maps' case): step t feeds row t,
// fits window row t-1 and writes row t-2.
void filterBandThree(const RowSource& source, const Band& band, int height,
                     const GuidedFilterParams& params) {
  const size_t w = band.width;
  ThreeRowStats stats(w, params.wrapColumns);
  ThreeRowLines lines(w, params.wrapColumns);
  std::vector<int32_t> guides(3 * w);
  auto guideOf = [&](int y) { return &guides[static_cast<size_t>(y % 3) * w]; };
  const int firstFit = std::max(0, band.begin - 1);
  for (int t = std::max(0, band.begin - 2); t < band.end + 2; ++t) {
    if (t < height) {
      int32_t* guide = guideOf(t);
      const uint16_t* map = source(t, guide);
      stats.feed(t, guide, map);
    }
    const int c = t - 1;
    if (c >= firstFit && c < height) lines.fit(stats, c, guideOf(c), params.epsilon);
    const int o = t - 2;
    if (o >= band.begin && o < band.end)
      lines.output(o, guideOf(o), band.out + static_cast<size_t>(o) * w);
  }
}

// The band with windows of any radius, in 64-bit window sums.
void filterBandGeneral(const RowSource& source, const Band& band, int height,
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
  std::vector<int32_t> counts(static_cast<size_t>(slots) * w);
  // The guide rows of the last 2r+1 rows fed: fitting and output use them.
  std::vector<int32_t> guides(static_cast<size_t>(slots) * w);
  auto guideOf = [&](int y) { return &guides[static_cast<size_t>(y % slots) * w]; };
  Row values(5 * w), boxed(5 * w);
  // 1 / n for every window count n, looked up instead of divided.
  std::vector<double> reciprocal(static_cast<size_t>(slots * slots) + 1, 0.0);
  for (size_t k = 1; k < reciprocal.size(); ++k) reciprocal[k] = 1.0 / static_cast<double>(k);

  // Fits the lines of window row c and feeds them to pass 2. The double
  // arithmetic runs in a loop of its own without branches, so that it
  // vectorises; the window counts' reciprocals are looked up before and the
  // roundings done after it (0 reciprocal: no line).
  std::vector<double> inv(w), slopes(w), offsets(w);
  auto fitRow = [&](int c) {
    const int32_t* guide = guideOf(c);
    int32_t* count = &counts[static_cast<size_t>(c % slots) * w];
    const int64_t* n = stats.plane(0);
    for (size_t x = 0; x < w; ++x) {
      count[x] = static_cast<int32_t>(n[x]);
      inv[x] = guide[x] < 0 ? 0.0 : reciprocal[static_cast<size_t>(n[x])];
    }
    fitLines(stats.plane(1), stats.plane(2), stats.plane(3), stats.plane(4), inv.data(), w,
             params.epsilon, slopes.data(), offsets.data());
    int64_t* a = values.data();
    int64_t* b = values.data() + w;
    for (size_t x = 0; x < w; ++x) {
      const bool none = inv[x] == 0.0;
      a[x] = none ? 0 : nearest(slopes[x]);
      b[x] = none ? 0 : nearest(offsets[x]);
    }
    rowBox.sum(a, boxed.data());
    rowBox.sum(b, boxed.data() + w);
    lines.feed(c, boxed.data());
  };

  // Writes output row o from the averaged lines.
  std::vector<double> outInv(w);
  auto outputRow = [&](int o) {
    const int32_t* n = &counts[static_cast<size_t>(o % slots) * w];
    const int32_t* guide = guideOf(o);
    for (size_t x = 0; x < w; ++x)
      outInv[x] = guide[x] < 0 ? 0.0 : reciprocal[static_cast<size_t>(n[x])];
    averageLines(lines.plane(0), lines.plane(1), guide, outInv.data(), w,
                 band.out + static_cast<size_t>(o) * w);
  };

  // Adds row t to the general window sums.
  auto feedGeneral = [&](int t, const int32_t* guide, const uint16_t* p) {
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
  };

  // Step t feeds map row t, fits window row t-r and outputs row t-2r; the
  // band starts feeding 2r rows before its first output row.
  const int firstFit = std::max(0, band.begin - r);
  for (int t = std::max(0, band.begin - 2 * r); t < band.end + 2 * r; ++t) {
    if (t < height) {
      int32_t* guide = guideOf(t);
      const uint16_t* map = source(t, guide);
      feedGeneral(t, guide, map);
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

// 3 x 3 windows (the weight maps' case) keep narrower sums where the
// lines fit them.
void filterBand(const RowSource& source, const Band& band, int height,
                const GuidedFilterParams& params) {
  if (params.radius == 1 && band.width >= 3 && params.epsilon >= kNarrowEpsilon)
    filterBandThree(source, band, height, params);
  else
    filterBandGeneral(source, band, height, params);
}

// The first row of each band and the end; bands of at least 64 rows, so
// that the rows read twice stay few.
std::vector<int> bandStarts(int height) {
  const int bands = std::clamp(height / 64, 1, std::max(1, rowRangeThreads()));
  std::vector<int> starts(static_cast<size_t>(bands) + 1);
  for (int k = 0; k <= bands; ++k)
    starts[static_cast<size_t>(k)] = static_cast<int>(static_cast<int64_t>(height) * k / bands);
  return starts;
}

// Runs filter(k) for every band k on the cores.
void forBands(const std::vector<int>& starts, size_t width, int height,
              const std::function<void(int)>& filter) {
  const int bands = static_cast<int>(starts.size()) - 1;
  forRowRanges(bands, width * static_cast<size_t>(height / bands), [&](int first, int last) {
    for (int k = first; k < last; ++k) filter(k);
  });
}

}  // namespace

void guidedFilter(const GuideRow& guideRow, uint16_t* map, int width, int height,
                  const GuidedFilterParams& params) {
  if (width <= 0 || height <= 0) return;
  const int reach = 2 * std::max(0, params.radius);
  const size_t w = static_cast<size_t>(width);
  const std::vector<int> starts = bandStarts(height);
  const size_t bands = starts.size() - 1;
  std::vector<std::vector<uint16_t>> above(bands), below(bands);
  for (size_t k = 0; k < bands; ++k) {
    const int b = starts[k], e = starts[k + 1];
    const int top = std::max(0, b - reach), bottom = std::min(height, e + reach);
    above[k].assign(map + static_cast<size_t>(top) * w, map + static_cast<size_t>(b) * w);
    // Rows beyond the band are read from index 0 on; above starts at b-reach.
    if (top > b - reach)
      above[k].insert(above[k].begin(), static_cast<size_t>(top - (b - reach)) * w, 0);
    below[k].assign(map + static_cast<size_t>(e) * w, map + static_cast<size_t>(bottom) * w);
  }
  forBands(starts, w, height, [&](int k) {
    const size_t i = static_cast<size_t>(k);
    const BandRows rows{map, w, starts[i], starts[i + 1], reach, &above[i], &below[i]};
    const RowSource source = [&](int t, int32_t* guide) {
      guideRow(t, guide);
      return rows.row(t);
    };
    filterBand(source, {map, w, starts[i], starts[i + 1]}, height, params);
  });
}

void guidedFilter(const GuideAndMapRow& rows, uint16_t* out, int width, int height,
                  const GuidedFilterParams& params) {
  if (width <= 0 || height <= 0) return;
  const size_t w = static_cast<size_t>(width);
  const std::vector<int> starts = bandStarts(height);
  forBands(starts, w, height, [&](int k) {
    const size_t i = static_cast<size_t>(k);
    const int begin = starts[i], end = starts[i + 1];
    // The band's own rows are made where their result goes (a row is fed
    // before its result is written, and pixels without data keep the
    // made value there); the rows beyond its ends in a spare row.
    std::vector<uint16_t> spare(w);
    const RowSource source = [&](int t, int32_t* guide) {
      uint16_t* row = t >= begin && t < end ? out + static_cast<size_t>(t) * w : spare.data();
      rows(t, guide, row);
      return static_cast<const uint16_t*>(row);
    };
    filterBand(source, {out, w, begin, end}, height, params);
  });
}
