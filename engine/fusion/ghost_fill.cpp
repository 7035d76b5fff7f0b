#include "engine/fusion/ghost_fill.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/tracked_alloc.h"
#include "engine/imaging/pixel_convert.h"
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

int16_t stored(int value) { return static_cast<int16_t>(value + SIGNED_OFFSET); }
int valueOf(int16_t stored) { return static_cast<int16_t>(stored - SIGNED_OFFSET); }

}  // namespace

// One row of the reference (its Gaussian, and both in RGB) and of one
// frame's replacement content and weights.
struct GhostFill::RowScratch {
  explicit RowScratch(size_t width)
      : reference(width), rgbReference(width), rgbExpanded(width), share(width), gaussian(width),
        expanded(width), laplacian(width), motion(width), exposure(width), contrast(width),
        saturation(width), weight(width) {}
  std::vector<WorkPixel> reference, rgbReference, rgbExpanded;
  std::vector<int> share;
  std::vector<WorkPixel> gaussian, expanded, laplacian;
  std::vector<uint16_t> motion, exposure, contrast, saturation, weight;
};

GhostFill::GhostFill(const GhostWeights& ghosts, int width, int height)
    : ghosts_(ghosts), width_(width), height_(height) {}

GhostFill::~GhostFill() {
  if (reference_ != nullptr) trackedFree(reference_);
}

void GhostFill::beginLevel(int level) {
  const LevelDims dims = levelSize(width_, height_, level);
  const size_t pixels = static_cast<size_t>(dims.width) * static_cast<size_t>(dims.height);
  auto* next = static_cast<WorkPixel*>(trackedAlloc(std::max<size_t>(pixels, 1) * sizeof(WorkPixel)));
  if (reference_ == nullptr)
    std::memset(next, 0, pixels * sizeof(WorkPixel));
  else
    expandLevel(reference_, dims.width, dims.height, next, PIXELS_COPY,
                ghosts_.weightMaps().wrap360);
  if (reference_ != nullptr) trackedFree(reference_);
  reference_ = next;
  level_ = level;
  dims_ = dims;
}

void GhostFill::replaceRows(LevelBands& band, int bandRow, int levelRow, int rows,
                            const float* kindWeight) const {
  RowScratch scratch(static_cast<size_t>(dims_.width));
  for (int r = 0; r < rows; ++r) replaceRow(band, bandRow + r, levelRow + r, kindWeight, scratch);
}

void GhostFill::replaceRow(LevelBands& band, int bandRow, int y, const float* kindWeight,
                           RowScratch& s) const {
  const int w = dims_.width;
  const size_t width = static_cast<size_t>(w);
  const bool top = level_ == ghosts_.levels() - 1;
  const int ref = ghosts_.reference();
  const int colorspace = ghosts_.weightMaps().colorspace;
  WorkPixel* referenceRow = reference_ + static_cast<size_t>(y) * width;
  const WorkPixel* refLap = band.lap(ref, bandRow);

  // The reference's Gaussian row G = expand(coarser) + Laplacian, and the
  // expanded row E, in RGB for the tone curves.
  std::vector<WorkPixel>& gaussian = s.reference;
  std::vector<WorkPixel>& rgbGaussian = s.rgbReference;
  std::vector<WorkPixel>& rgbExpanded = s.rgbExpanded;
  for (size_t x = 0; x < width; ++x) {
    const WorkPixel e = top ? WorkPixel{0, 0, 0, ALPHA_OPAQUE} : referenceRow[x];
    const bool covered = refLap[x].a != 0 && e.a != 0;
    auto sum = [&](int16_t a, int16_t lap) {
      return static_cast<int16_t>(std::clamp(a + valueOf(lap), 0, WORK_MAX));
    };
    gaussian[x] = covered ? WorkPixel{sum(e.r, refLap[x].r), sum(e.g, refLap[x].g),
                                      sum(e.b, refLap[x].b), ALPHA_OPAQUE}
                          : WorkPixel{0, 0, 0, 0};
    rgbExpanded[x] = e;
  }
  rgbGaussian = gaussian;
  if (colorspace == 1) {
    yccToRgb(rgbGaussian.data(), w, 1, 0);
    if (!top) yccToRgb(rgbExpanded.data(), w, 1, 0);
  }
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
    if (std::all_of(s.motion.begin(), s.motion.end(), [](uint16_t m) { return m == 0; })) continue;
    const ToneCurve& curve = ghosts_.toneCurve(k);
    for (size_t x = 0; x < width; ++x) {
      s.gaussian[x] = curve.map(rgbGaussian[x]);
      s.expanded[x] = top ? WorkPixel{0, 0, 0, ALPHA_OPAQUE} : curve.map(rgbExpanded[x]);
    }
    if (colorspace == 1) {
      rgbToYcc(s.gaussian.data(), w, 1, 0);
      if (!top) rgbToYcc(s.expanded.data(), w, 1, 0);
    }
    for (size_t x = 0; x < width; ++x) {
      const WorkPixel& g = s.gaussian[x];
      const WorkPixel& e = s.expanded[x];
      s.laplacian[x] = top ? WorkPixel{stored(g.r), stored(g.g), stored(g.b), g.a}
                           : WorkPixel{stored(g.r - e.r), stored(g.g - e.g), stored(g.b - e.b),
                                       gaussian[x].a};
    }
    const uint16_t* kinds[MAP_KINDS] = {nullptr, nullptr, nullptr};
    if (kindWeight[WEIGHT_EXPOSURE] > 0.0f) {
      makeWeightMap(WEIGHT_EXPOSURE, s.gaussian.data(), nullptr, w, 1, s.exposure.data(), maps);
      kinds[WEIGHT_EXPOSURE] = s.exposure.data();
    }
    if (kindWeight[WEIGHT_SATURATION] > 0.0f) {
      makeWeightMap(WEIGHT_SATURATION, s.gaussian.data(), nullptr, w, 1, s.saturation.data(), maps);
      kinds[WEIGHT_SATURATION] = s.saturation.data();
    }
    if (kindWeight[WEIGHT_CONTRAST] > 0.0f) {
      contrastWeightsOfStored(s.laplacian.data(), width, s.contrast.data(), colorspace);
      kinds[WEIGHT_CONTRAST] = s.contrast.data();
    }
    combineWeights(kinds[WEIGHT_CONTRAST], kindWeight[WEIGHT_CONTRAST], kinds[WEIGHT_EXPOSURE],
                   kindWeight[WEIGHT_EXPOSURE], kinds[WEIGHT_SATURATION],
                   kindWeight[WEIGHT_SATURATION], w, s.weight.data());

    // The frame's own content keeps the weight its motion left it; the
    // replacement takes the rest.
    WorkPixel* lap = band.lap(k, bandRow);
    uint16_t* weights = band.weights(k, bandRow);
    for (size_t x = 0; x < width; ++x) {
      const uint64_t part = static_cast<uint64_t>(s.motion[x]) * static_cast<uint64_t>(share[x]);
      if (part == 0 || lap[x].a == 0 || gaussian[x].a == 0) continue;
      const int64_t own = weights[x];
      const int64_t added = static_cast<int64_t>(s.weight[x] * part / (65535u * kFull));
      const int64_t total = own + added;
      const WorkPixel& replacement = s.laplacian[x];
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
  // The next finer level expands the reference's Gaussian level.
  if (level_ > 0) std::copy(gaussian.begin(), gaussian.end(), referenceRow);
}
