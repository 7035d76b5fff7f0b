#include "engine/fusion/ghost_detect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "engine/base/parallel_rows.h"

namespace {

// Noise allowed for on both sides of a comparison (about 4 of 255).
constexpr int kNoise = 256;

int brightest(const WorkPixel& p) { return std::max({p.r, p.g, p.b}); }
bool covered(const WorkPixel& p) { return p.a != 0; }
bool clippedHigh(const WorkPixel& p) { return covered(p) && brightest(p) >= kGhostClipHigh; }
bool shadowed(const WorkPixel& p) { return covered(p) && brightest(p) <= kGhostDark; }
bool wellExposed(const WorkPixel& p) { return covered(p) && !clippedHigh(p) && !shadowed(p); }
int channel(const WorkPixel& p, int c) {
  return std::clamp<int>(c == 0 ? p.r : c == 1 ? p.g : p.b, 0, WORK_MAX);
}

// Images sorted by exposure, darkest first (list order on ties).
std::vector<int> exposureOrder(const std::vector<double>& exposures) {
  std::vector<int> order(exposures.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return exposures[static_cast<size_t>(a)] < exposures[static_cast<size_t>(b)]; });
  return order;
}

}  // namespace

std::vector<Cumulative> cumulativeHistograms(const std::vector<const GhostSample*>& samples) {
  const size_t pixels = samples[0]->pixels.size();
  std::vector<uint8_t> common(pixels, 1);
  bool any = false;
  for (size_t i = 0; i < pixels; ++i) {
    for (const GhostSample* s : samples) common[i] &= covered(s->pixels[i]) ? 1 : 0;
    any = any || common[i] != 0;
  }
  std::vector<Cumulative> result(samples.size());
  for (size_t k = 0; k < samples.size(); ++k) {
    for (auto& counts : result[k].counts) counts.assign(ToneMapping::kBins, 0);
    for (size_t i = 0; i < pixels; ++i) {
      const WorkPixel& p = samples[k]->pixels[i];
      if (any ? common[i] == 0 : !covered(p)) continue;
      for (int c = 0; c < 3; ++c) ++result[k].counts[c][static_cast<size_t>(channel(p, c) >> 4)];
    }
    for (auto& counts : result[k].counts)
      std::partial_sum(counts.begin(), counts.end(), counts.begin());
  }
  return result;
}

namespace {

// The values a target pixel may show, per channel: its own value, or the
// range over its neighbourhood where frames may be a pixel or two apart
// (edges then differ without anything having moved).
struct TargetRange {
  int16_t low[3];
  int16_t high[3];
};

TargetRange rangeOf(const WorkPixel& p) {
  TargetRange r;
  for (int c = 0; c < 3; ++c) r.low[c] = r.high[c] = static_cast<int16_t>(channel(p, c));
  return r;
}

// The distance between what a's value stands for in b's tones and the
// values b may show there, both widened by the noise allowance; 0 when
// they overlap.
int distance(const ToneMapping& aToB, const WorkPixel& a, const TargetRange& b) {
  int worst = 0;
  for (int c = 0; c < 3; ++c) {
    const int va = channel(a, c);
    const int low = aToB.low(c, std::max(va - kNoise, 0));
    const int high = aToB.high(c, std::min(va + kNoise, WORK_MAX));
    worst = std::max({worst, low - (b.high[c] + kNoise), (b.low[c] - kNoise) - high});
  }
  return worst;
}

// Per pixel of a sample the range of every channel over the covered
// pixels next to it (and its own value), one plane per channel and end so
// that the passes run on vector lanes; reused from frame to frame.
class NeighbourhoodRanges {
 public:
  void compute(const GhostSample& s) {
    const int w = s.width, h = s.height;
    const size_t pixels = s.pixels.size();
    for (int c = 0; c < 3; ++c) {
      for (auto* plane : {&low_[c], &high_[c], &rowLow_[c], &rowHigh_[c]}) plane->resize(pixels);
    }
    forRowRanges(h, static_cast<size_t>(w), [&](int begin, int end) {
      std::vector<int16_t> own(static_cast<size_t>(w)), asLow(static_cast<size_t>(w)),
          asHigh(static_cast<size_t>(w));
      for (int y = begin; y < end; ++y) {
        const WorkPixel* p = s.pixels.data() + static_cast<size_t>(y) * w;
        const size_t row = static_cast<size_t>(y) * w;
        for (int c = 0; c < 3; ++c) {
          // An uncovered neighbour widens nothing; a pixel's own value counts.
          for (int x = 0; x < w; ++x) {
            own[x] = static_cast<int16_t>(channel(p[x], c));
            asLow[x] = covered(p[x]) ? own[x] : INT16_MAX;
            asHigh[x] = covered(p[x]) ? own[x] : INT16_MIN;
          }
          int16_t* lowOut = rowLow_[c].data() + row;
          int16_t* highOut = rowHigh_[c].data() + row;
          for (int x = 0; x < w; ++x) {
            const int left = std::max(x - 1, 0), right = std::min(x + 1, w - 1);
            lowOut[x] = std::min({own[x], asLow[left], asLow[right]});
            highOut[x] = std::max({own[x], asHigh[left], asHigh[right]});
          }
        }
      }
    });
    forRowRanges(h, static_cast<size_t>(w), [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        const size_t above = static_cast<size_t>(std::max(y - 1, 0)) * w;
        const size_t row = static_cast<size_t>(y) * w;
        const size_t below = static_cast<size_t>(std::min(y + 1, h - 1)) * w;
        for (int c = 0; c < 3; ++c) {
          const int16_t* l = rowLow_[c].data();
          const int16_t* hi = rowHigh_[c].data();
          for (int x = 0; x < w; ++x) {
            low_[c][row + x] = std::min({l[above + x], l[row + x], l[below + x]});
            high_[c][row + x] = std::max({hi[above + x], hi[row + x], hi[below + x]});
          }
        }
      }
    });
  }
  TargetRange operator[](size_t i) const {
    return {{low_[0][i], low_[1][i], low_[2][i]}, {high_[0][i], high_[1][i], high_[2][i]}};
  }

 private:
  std::vector<int16_t> low_[3], high_[3], rowLow_[3], rowHigh_[3];
};

// A textured object disagrees at some pixels and agrees at others (checks
// of its pattern that happen to match what is behind it), a pattern that
// the mask cleaning's opening would take for speckle. A pixel counts as
// moving where enough of its neighbourhood disagrees; lone pixels go.
constexpr int kDensityRadius = 2;
constexpr int kDensityCount = 6;  // of 25
void fillTexturedRegions(std::vector<uint8_t>& mask, int width, int height) {
  std::vector<int> columns(mask.size(), 0);  // vertical sums over the window
  forRowRanges(height, static_cast<size_t>(width), [&](int begin, int end) {
    for (int y = begin; y < end; ++y)
      for (int x = 0; x < width; ++x) {
        int sum = 0;
        for (int dy = std::max(y - kDensityRadius, 0); dy <= std::min(y + kDensityRadius, height - 1); ++dy)
          sum += mask[static_cast<size_t>(dy) * width + static_cast<size_t>(x)];
        columns[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = sum;
      }
  });
  forRowRanges(height, static_cast<size_t>(width), [&](int begin, int end) {
    for (int y = begin; y < end; ++y)
      for (int x = 0; x < width; ++x) {
        int sum = 0;
        for (int dx = std::max(x - kDensityRadius, 0); dx <= std::min(x + kDensityRadius, width - 1); ++dx)
          sum += columns[static_cast<size_t>(y) * width + static_cast<size_t>(dx)];
        mask[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = sum >= kDensityCount ? 1 : 0;
      }
  });
}

}  // namespace

int ToneMapping::bin(int v) { return std::clamp(v, 0, WORK_MAX) >> 4; }

ToneMapping::ToneMapping(const std::vector<uint32_t> (&source)[3],
                         const std::vector<uint32_t> (&target)[3]) {
  for (int c = 0; c < 3; ++c) {
    low_[c].resize(kBins);
    high_[c].resize(kBins);
    const std::vector<uint32_t>& s = source[c];
    const std::vector<uint32_t>& t = target[c];
    // The target bins holding ranks (before, through]: the source bin's
    // pixels in rank order.
    std::vector<int> populated;
    for (int i = 0; i < kBins; ++i) {
      const uint32_t before = i > 0 ? s[static_cast<size_t>(i - 1)] : 0;
      const uint32_t through = s[static_cast<size_t>(i)];
      if (through == before) continue;
      const auto first = std::upper_bound(t.begin(), t.end(), before) - t.begin();
      const auto last = std::lower_bound(t.begin(), t.end(), through) - t.begin();
      low_[c][static_cast<size_t>(i)] = static_cast<int16_t>(std::min<long>(first, kBins - 1) * 16);
      high_[c][static_cast<size_t>(i)] = static_cast<int16_t>(std::min<long>(last, kBins - 1) * 16 + 15);
      populated.push_back(i);
    }
    fillEmptyBins(populated, low_[c]);
    fillEmptyBins(populated, high_[c]);
  }
}

// Bins no source pixel fell into get values interpolated between the
// nearest bins that hold pixels (the nearest one's beyond the ends), so
// that a value the histogram happens to miss maps where its neighbours do.
void ToneMapping::fillEmptyBins(const std::vector<int>& populated, std::vector<int16_t>& values) {
  if (populated.empty()) {
    for (int i = 0; i < kBins; ++i) values[static_cast<size_t>(i)] = static_cast<int16_t>(i * 16 + 8);
    return;
  }
  size_t next = 0;
  for (int i = 0; i < kBins; ++i) {
    while (next < populated.size() && populated[next] < i) ++next;
    if (next < populated.size() && populated[next] == i) continue;
    const int above = next < populated.size() ? populated[next] : populated.back();
    const int below = next > 0 ? populated[next - 1] : above;
    const int a = values[static_cast<size_t>(below)], b = values[static_cast<size_t>(above)];
    values[static_cast<size_t>(i)] =
        above == below ? static_cast<int16_t>(a) : static_cast<int16_t>(a + (b - a) * (i - below) / (above - below));
  }
}

int chooseGhostReference(const std::vector<const GhostSample*>& samples,
                         const std::vector<double>& exposures) {
  const std::vector<int> order = exposureOrder(exposures);
  const double middle = (static_cast<double>(order.size()) - 1) / 2;
  int best = -1;
  size_t bestClipped = 0;
  double bestOffset = 0;
  for (size_t rank = 0; rank < order.size(); ++rank) {
    const int image = order[rank];
    size_t clipped = 0;
    for (const WorkPixel& p : samples[static_cast<size_t>(image)]->pixels)
      clipped += clippedHigh(p) || shadowed(p) ? 1 : 0;
    const double offset = std::fabs(static_cast<double>(rank) - middle);
    if (best < 0 || clipped < bestClipped || (clipped == bestClipped && offset < bestOffset)) {
      best = image;
      bestClipped = clipped;
      bestOffset = offset;
    }
  }
  return best;
}

int ghostThreshold(int level) {
  switch (level) {
    case 1: return 2400;   // low: only strong differences
    case 3: return 1000;   // high
    default: return 1600;  // medium
  }
}

MotionMasks detectMotion(const std::vector<const GhostSample*>& samples,
                         const std::vector<double>& exposures, int reference, int level) {
  return detectMotion(samples, samples.size() < 2 ? std::vector<Cumulative>{} : cumulativeHistograms(samples),
                      exposures, reference, level);
}

MotionMasks detectMotion(const std::vector<const GhostSample*>& samples,
                         const std::vector<Cumulative>& histograms,
                         const std::vector<double>& exposures, int reference, int level) {
  MotionMasks result;
  result.reference = reference;
  const int n = static_cast<int>(samples.size());
  result.moving.resize(static_cast<size_t>(n));
  if (n < 2) return result;
  const int width = samples[0]->width, height = samples[0]->height;
  result.width = width;
  result.height = height;
  const int threshold = ghostThreshold(level);

  std::vector<std::unique_ptr<ToneMapping>> maps(static_cast<size_t>(n * n));
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      if (a != b)
        maps[static_cast<size_t>(a * n + b)] = std::make_unique<ToneMapping>(
            histograms[static_cast<size_t>(a)].counts, histograms[static_cast<size_t>(b)].counts);
  auto mapping = [&](int a, int b) -> const ToneMapping& { return *maps[static_cast<size_t>(a * n + b)]; };

  const std::vector<int> order = exposureOrder(exposures);
  const int refRank = static_cast<int>(std::find(order.begin(), order.end(), reference) - order.begin());
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<std::vector<uint8_t>> moving(static_cast<size_t>(n), std::vector<uint8_t>(pixels, 0));
  auto at = [&](int image, size_t i) -> const WorkPixel& { return samples[static_cast<size_t>(image)]->pixels[i]; };
  // Frames a pixel or two apart (hand-held, or aligned to a fraction of
  // a pixel) differ at every edge: what the reference shows near a pixel
  // counts as agreeing.
  NeighbourhoodRanges refRange, ownRange;
  refRange.compute(*samples[static_cast<size_t>(reference)]);

  // The frame that stands in for the reference where it is not well
  // exposed: nearest in exposure on the side that sees what the reference
  // cannot (darker for highlights, brighter for shadows, either side
  // where it has no data), well exposed, agreeing with the reference.
  auto standIn = [&](size_t i) {
    const WorkPixel& ref = at(reference, i);
    const int step = clippedHigh(ref) ? -1 : shadowed(ref) ? 1 : 0;
    for (int distanceInRank = 1; distanceInRank < n; ++distanceInRank) {
      for (int side : {-1, 1}) {
        if (step != 0 && side != step) continue;
        const int rank = refRank + side * distanceInRank;
        if (rank < 0 || rank >= n) continue;
        const int j = order[static_cast<size_t>(rank)];
        if (!wellExposed(at(j, i))) continue;
        if (covered(ref) && distance(mapping(j, reference), at(j, i), refRange[i]) > threshold) continue;
        return j;
      }
    }
    return reference;
  };

  std::vector<int> anchors(pixels);
  forRowRanges(height, static_cast<size_t>(width) * static_cast<size_t>(n), [&](int begin, int end) {
    for (size_t i = static_cast<size_t>(begin) * width; i < static_cast<size_t>(end) * width; ++i)
      anchors[i] = wellExposed(at(reference, i)) ? reference : standIn(i);
  });
  // Both ways: what a frame shows that the reference does not (the
  // object's place in the frame), and what the reference shows that the
  // frame does not (the object's place in the reference, where the frame
  // shows what is behind it; a textured object may span the background's
  // tones, so that only this direction sees it).
  for (int k = 0; k < n; ++k) {
    if (k == reference) continue;
    ownRange.compute(*samples[static_cast<size_t>(k)]);
    forRowRanges(height, static_cast<size_t>(width), [&](int begin, int end) {
      for (size_t i = static_cast<size_t>(begin) * width; i < static_cast<size_t>(end) * width; ++i) {
        const WorkPixel& ref = at(reference, i);
        const int anchor = anchors[i];
        if (k == anchor || !covered(at(k, i))) continue;
        auto disagree = [&](int other, const TargetRange& otherRange) {
          const bool frameShowsMore = distance(mapping(k, other), at(k, i), otherRange) > threshold;
          const bool otherShowsMore = wellExposed(at(k, i)) &&
                                      distance(mapping(other, k), at(other, i), ownRange[i]) > threshold;
          return frameShowsMore || otherShowsMore;
        };
        const bool differs = (covered(ref) && disagree(reference, refRange[i])) ||
                             (anchor != reference && disagree(anchor, rangeOf(at(anchor, i))));
        moving[static_cast<size_t>(k)][i] = differs ? 1 : 0;
      }
    });
  }
  for (int k = 0; k < n; ++k) {
    std::vector<uint8_t>& mask = moving[static_cast<size_t>(k)];
    if (k != reference) fillTexturedRegions(mask, width, height);
    if (std::find(mask.begin(), mask.end(), 1) != mask.end()) result.moving[static_cast<size_t>(k)] = std::move(mask);
  }
  return result;
}
