#include "engine/fusion/ghost_fill.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/tracked_alloc.h"
#include "engine/imaging/pixel_convert.h"
#include "engine/imaging/pyramid_filters.h"
#include "engine/imaging/ycc.h"

namespace {

// How far a reference pixel is from clipping, 0..256: where the reference
// is clipped or in noisy shadows, the frame that stands in for it keeps
// the moving content (its weight alone), as the reference's content
// mapped elsewhere would show nothing there. A ramp, so no step shows.
constexpr int kFull = 256;
int exposedShare(const WorkPixel& rgb) {
  if (rgb.a == 0) return 0;
  const int brightest = std::max({rgb.r, rgb.g, rgb.b});
  const int belowClip = std::clamp(kGhostClipHigh - brightest, 0, kFull);
  const int aboveDark = std::clamp(brightest - kGhostDark, 0, kFull);
  return belowClip * aboveDark / kFull;
}

// How sure a frame's tone curve is of what the reference's pixel looks
// like in that frame, 0..256: sure where the curve is at most this many
// times steeper than even (a bracket's neighbours 1.5 stops apart), not
// at all where it is twice as steep (the frame's weight is then only
// taken away, as where the reference is clipped).
constexpr int kSureSteepness = 3 * 256, kUnsureSteepness = 6 * 256;
int curveCertainty(const ToneCurve& curve, const WorkPixel& rgb) {
  const int steepness = std::max({curve.steepness(0, rgb.r), curve.steepness(1, rgb.g),
                                  curve.steepness(2, rgb.b)});
  return std::clamp((kUnsureSteepness - steepness) * kFull / (kUnsureSteepness - kSureSteepness), 0,
                    kFull);
}

int16_t stored(int value) { return static_cast<int16_t>(value + SIGNED_OFFSET); }
int valueOf(int16_t stored) { return static_cast<int16_t>(stored - SIGNED_OFFSET); }

}  // namespace

// One row of the reference (its Gaussian, and in RGB) and of one frame's
// replacement content and weights. Kept by each thread from call to call:
// rows of a large level are too big to take fresh memory for every band.
struct GhostFill::RowScratch {
  void fit(size_t width, size_t coarseWidth) {
    for (auto* v : {&reference, &rgbReference, &gaussian, &expanded, &laplacian}) v->resize(width);
    for (auto* v : {&share, &frameShare}) v->resize(width);
    for (auto* v : {&motion, &exposure, &contrast, &saturation, &weight}) v->resize(width);
    coarse.resize(3 * std::max<size_t>(coarseWidth, 1));
  }
  std::vector<WorkPixel> reference, rgbReference;
  std::vector<int> share, frameShare;
  std::vector<WorkPixel> gaussian, expanded, laplacian;
  std::vector<uint16_t> motion, exposure, contrast, saturation, weight;
  std::vector<WorkPixel> coarse;  // up to three mapped coarse rows
  int firstCoarse = 0;            // the coarse row coarse starts with
};

GhostFill::GhostFill(const GhostWeights& ghosts, int width, int height)
    : ghosts_(ghosts), width_(width), height_(height) {}

GhostFill::~GhostFill() {
  if (coarser_ != nullptr) trackedFree(coarser_);
  if (current_ != nullptr) trackedFree(current_);
}

void GhostFill::beginLevel(int level) {
  if (coarser_ != nullptr) trackedFree(coarser_);
  coarser_ = current_;
  coarserDims_ = dims_;
  current_ = nullptr;
  dims_ = levelSize(width_, height_, level);
  level_ = level;
  if (level > 0) {
    const size_t pixels = static_cast<size_t>(dims_.width) * static_cast<size_t>(dims_.height);
    current_ = static_cast<WorkPixel*>(trackedAlloc(std::max<size_t>(pixels, 1) * sizeof(WorkPixel)));
  }
}

void GhostFill::replaceRows(LevelBands& band, int bandRow, int levelRow, int rows,
                            const float* kindWeight) const {
  thread_local RowScratch scratch;
  scratch.fit(static_cast<size_t>(dims_.width), static_cast<size_t>(coarser_ ? coarserDims_.width : 0));
  for (int r = 0; r < rows; ++r) replaceRow(band, bandRow + r, levelRow + r, kindWeight, scratch);
}

void GhostFill::mapCoarseRows(int image, int y, int xBegin, int xEnd, RowScratch& s) const {
  const int colorspace = ghosts_.weightMaps().colorspace;
  const ToneCurve& curve = ghosts_.toneCurve(image);
  const int cw = coarserDims_.width;
  // The coarse columns fine pixels xBegin..xEnd-1 read (all of them when
  // the edges are joined).
  const bool whole = ghosts_.weightMaps().wrap360;
  const int first = whole ? 0 : std::max(xBegin - 2, 0) / 2;
  const int end = whole ? cw : std::min((xEnd + 1) / 2 + 1, cw);
  s.firstCoarse = std::max(0, y - 2) / 2;
  const int last = std::min(std::min(y + 2, dims_.height - 1) / 2, coarserDims_.height - 1);
  for (int r = s.firstCoarse; r <= last; ++r) {
    WorkPixel* out = s.coarse.data() + static_cast<size_t>(r - s.firstCoarse) * static_cast<size_t>(cw) +
                     static_cast<size_t>(first);
    std::copy_n(coarser_ + static_cast<size_t>(r) * static_cast<size_t>(cw) + first, end - first, out);
    if (colorspace == 1) yccToRgb(out, end - first, 1, 0);
    for (int x = 0; x < end - first; ++x) out[x] = curve.map(out[x]);
    if (colorspace == 1) rgbToYcc(out, end - first, 1, 0);
  }
}

void GhostFill::replaceRow(LevelBands& band, int bandRow, int y, const float* kindWeight,
                           RowScratch& s) const {
  const int w = dims_.width;
  const size_t width = static_cast<size_t>(w);
  const int ref = ghosts_.reference();
  const int colorspace = ghosts_.weightMaps().colorspace;
  const bool wrap360 = ghosts_.weightMaps().wrap360;
  const WorkPixel* refLap = band.lap(ref, bandRow);

  // The reference's Gaussian row G = expand(coarser) + Laplacian.
  std::vector<WorkPixel>& gaussian = s.reference;
  if (coarser_ != nullptr)
    expandRowSpan(coarser_, 0, w, dims_.height, y, wrap360, 0, w, gaussian.data());
  else
    std::fill(gaussian.begin(), gaussian.end(), WorkPixel{0, 0, 0, ALPHA_OPAQUE});
  for (size_t x = 0; x < width; ++x) {
    const WorkPixel e = gaussian[x];
    const bool covered = refLap[x].a != 0 && e.a != 0;
    auto sum = [&](int16_t a, int16_t lap) {
      return static_cast<int16_t>(std::clamp(a + valueOf(lap), 0, WORK_MAX));
    };
    gaussian[x] = covered ? WorkPixel{sum(e.r, refLap[x].r), sum(e.g, refLap[x].g),
                                      sum(e.b, refLap[x].b), ALPHA_OPAQUE}
                          : WorkPixel{0, 0, 0, 0};
  }
  // The next finer level expands it.
  if (current_ != nullptr) std::copy(gaussian.begin(), gaussian.end(), current_ + static_cast<size_t>(y) * width);

  std::vector<WorkPixel>& rgbGaussian = s.rgbReference;
  rgbGaussian = gaussian;
  if (colorspace == 1) yccToRgb(rgbGaussian.data(), w, 1, 0);
  std::vector<int>& share = s.share;
  bool anyShare = false;
  for (size_t x = 0; x < width; ++x) {
    share[x] = exposedShare(rgbGaussian[x]);
    anyShare = anyShare || share[x] > 0;
  }

  WeightMapSettings maps = ghosts_.weightMaps();
  maps.edgeAwareExposure = false;  // one row has no neighbourhood to keep to
  maps.verbosity = 0;
  for (int k = 0; anyShare && k < ghosts_.images(); ++k) {
    if (!ghosts_.motionRows(k, level_, y, 1, s.motion.data())) continue;
    // Only the span of the row where the frame moved is replaced.
    int begin = 0, end = w;
    while (begin < end && (s.motion[static_cast<size_t>(begin)] == 0 || share[static_cast<size_t>(begin)] == 0)) ++begin;
    while (end > begin && (s.motion[static_cast<size_t>(end - 1)] == 0 || share[static_cast<size_t>(end - 1)] == 0)) --end;
    if (begin == end) continue;
    const int span = end - begin;
    const size_t first = static_cast<size_t>(begin), last = static_cast<size_t>(end);
    const ToneCurve& curve = ghosts_.toneCurve(k);
    for (size_t x = first; x < last; ++x) {
      s.gaussian[x] = curve.map(rgbGaussian[x]);
      s.frameShare[x] = share[x] * curveCertainty(curve, rgbGaussian[x]) / kFull;
    }
    if (colorspace == 1) rgbToYcc(s.gaussian.data() + first, span, 1, 0);
    if (coarser_ != nullptr) {
      mapCoarseRows(k, y, begin, end, s);
      expandRowSpan(s.coarse.data(), s.firstCoarse, w, dims_.height, y, wrap360, begin, end,
                    s.expanded.data());
    }
    for (size_t x = first; x < last; ++x) {
      const WorkPixel& g = s.gaussian[x];
      const WorkPixel e = coarser_ != nullptr ? s.expanded[x] : WorkPixel{0, 0, 0, ALPHA_OPAQUE};
      s.laplacian[x] = WorkPixel{stored(g.r - e.r), stored(g.g - e.g), stored(g.b - e.b),
                                 static_cast<int16_t>(gaussian[x].a != 0 && e.a != 0 ? ALPHA_OPAQUE : 0)};
    }
    const uint16_t* kinds[MAP_KINDS] = {nullptr, nullptr, nullptr};
    if (kindWeight[WEIGHT_EXPOSURE] > 0.0f) {
      makeWeightMap(WEIGHT_EXPOSURE, s.gaussian.data() + first, nullptr, span, 1, s.exposure.data() + first, maps);
      kinds[WEIGHT_EXPOSURE] = s.exposure.data() + first;
    }
    if (kindWeight[WEIGHT_SATURATION] > 0.0f) {
      makeWeightMap(WEIGHT_SATURATION, s.gaussian.data() + first, nullptr, span, 1, s.saturation.data() + first, maps);
      kinds[WEIGHT_SATURATION] = s.saturation.data() + first;
    }
    if (kindWeight[WEIGHT_CONTRAST] > 0.0f) {
      contrastWeightsOfStored(s.laplacian.data() + first, static_cast<size_t>(span), s.contrast.data() + first, colorspace);
      kinds[WEIGHT_CONTRAST] = s.contrast.data() + first;
    }
    combineWeights(kinds[WEIGHT_CONTRAST], kindWeight[WEIGHT_CONTRAST], kinds[WEIGHT_EXPOSURE],
                   kindWeight[WEIGHT_EXPOSURE], kinds[WEIGHT_SATURATION],
                   kindWeight[WEIGHT_SATURATION], span, s.weight.data() + first);

    // The frame's own content keeps the weight its motion left it; the
    // replacement takes the rest.
    WorkPixel* lap = band.lap(k, bandRow);
    uint16_t* weights = band.weights(k, bandRow);
    for (size_t x = first; x < last; ++x) {
      const uint64_t part = static_cast<uint64_t>(s.motion[x]) * static_cast<uint64_t>(s.frameShare[x]);
      const WorkPixel& replacement = s.laplacian[x];
      if (part == 0 || lap[x].a == 0 || replacement.a == 0) continue;
      const int64_t own = weights[x];
      const int64_t added = static_cast<int64_t>(s.weight[x] * part / (65535u * kFull));
      const int64_t total = own + added;
      if (total == 0) {
        // No weight either way: the equal blend must not show the moving content.
        if (part * 2 >= 65535u * kFull)
          lap[x] = WorkPixel{replacement.r, replacement.g, replacement.b, lap[x].a};
        continue;
      }
      auto mix = [&](int16_t a, int16_t b) {
        return stored(static_cast<int>((own * valueOf(a) + added * valueOf(b)) / total));
      };
      lap[x] = WorkPixel{mix(lap[x].r, replacement.r), mix(lap[x].g, replacement.g),
                         mix(lap[x].b, replacement.b), lap[x].a};
      weights[x] = static_cast<uint16_t>(std::min<int64_t>(total, 65535));
    }
  }
}
