/*
 * Turns detected motion into frame weights at every pyramid level. The constructor chooses the
 * reference and detects and cleans each frame's motion mask at the sample level. It stacks each
 * non-empty mask, and their per-pixel maximum, into pyramids up to the top level. When motion
 * remains and a weight curve is set, it also computes tone curves for replacement. apply,
 * motionRows and unionRows read those pyramids row by row through forEachValue, which reads stored
 * levels directly and interpolates finer levels from the sample level's map.
 */
#include "engine/fusion/ghost_weights.h"

#include <algorithm>

#include "engine/base/fatal_error.h"
#include "engine/fusion/weight_curve.h"
#include "engine/imaging/motion_mask.h"
#include "engine/imaging/pyramid_filters.h"

namespace {

// Full motion: apply scales weights by (kFull - motion) / kFull, so 65535 takes a weight to 0.
constexpr uint32_t kFull = 65535;

// Cleaning for each sensitivity: the higher, the smaller the regions kept.
MotionMaskCleanup cleanupFor(int level, int width, int height) {
  // Regions under this share of the sample's pixels are dropped, with a floor of 4 pixels. A 1024
  // x 768 sample keeps regions of 157 pixels or more at DEGHOST_LOW, 23 at DEGHOST_HIGH and 62
  // otherwise.
  const double area = static_cast<double>(width) * static_cast<double>(height);
  const double share = level == DEGHOST_LOW ? 2e-4 : level == DEGHOST_HIGH ? 3e-5 : 8e-5;
  MotionMaskCleanup cleanup;
  cleanup.minArea = std::max(4, static_cast<int>(area * share));
  return cleanup;
}

// Levels above the sample level whose maps keep the largest value of
// their children; higher up they keep the mean.
constexpr int kLevelsWithLargest = 4;

// The next coarser map. Near the sample level every pixel takes the
// largest value of its four children, so that no trace of a moved object
// gets through (a mean lets a faint copy through); at the coarsest levels,
// where an object covers a small part of a pixel and its trace is faint
// anyway, the mean, so that a small moved object does not take a frame's
// weight from a large area (a change of tone around it).
std::vector<uint16_t> coarserMap(const std::vector<uint16_t>& fine, LevelDims fineDims,
                                 LevelDims dims, bool largest) {
  // Each coarse pixel reads its 2 x 2 children, or fewer where the fine map ends. count holds how
  // many were read, so the mean stays exact at edges.
  std::vector<uint16_t> coarse(static_cast<size_t>(dims.width) * static_cast<size_t>(dims.height));
  for (int y = 0; y < dims.height; ++y)
    for (int x = 0; x < dims.width; ++x) {
      uint32_t most = 0, sum = 0, count = 0;
      for (int fy = 2 * y; fy <= std::min(2 * y + 1, fineDims.height - 1); ++fy)
        for (int fx = 2 * x; fx <= std::min(2 * x + 1, fineDims.width - 1); ++fx, ++count) {
          const uint32_t v = fine[static_cast<size_t>(fy) * fineDims.width + static_cast<size_t>(fx)];
          most = std::max(most, v);
          sum += v;
        }
      coarse[static_cast<size_t>(y) * dims.width + static_cast<size_t>(x)] =
          static_cast<uint16_t>(largest ? most : sum / count);
    }
  return coarse;
}

// Position of a pixel centre of a level `shift` levels finer on the
// coarser map, in 1/128 pixel, limited to the map: (2i + 1) / 2^(shift+1)
// - 1/2.
struct Tap {
  int index0, index1, fraction;  // fraction of index1, 0..128
};
Tap tapOf(int i, int shift, int size) {
  // (2i + 1) * 64 is the fine centre in 1/128 pixel; the shift scales it to the coarse map and
  // subtracting 64 moves it to coarse centres. With shift 1, fine pixels 0..3 give 0 (clamped from
  // -32), 32, 96 and 160. That is fractions 0, 32 and 96 from index 0, then 32 past index 1.
  const int position = std::max(((2 * i + 1) * 64 >> shift) - 64, 0);
  const int index0 = std::min(position >> 7, size - 1);
  // At the map's end both taps are its last entry.
  return {index0, std::min(index0 + 1, size - 1), position & 127};
}

}  // namespace

int ghostReferenceIndex(const ImageList& list, int input) {
  // A positive input is a one-based shot: its first entry that is neither KIND_EXPOSURE_ADJUSTED
  // nor KIND_PREVIEW_CACHE is the reference. Otherwise, or when no such entry exists, the
  // reference is chosen from the samples.
  if (input > 0)
    for (int i = 0; i < list.count(); ++i)
      if (list[i].shot == input - 1 && list[i].kind != KIND_EXPOSURE_ADJUSTED &&
          list[i].kind != KIND_PREVIEW_CACHE)
        return i;
  std::vector<const GhostSample*> samples;
  std::vector<double> exposures;
  for (const ImageEntry& entry : list.entries) {
    samples.push_back(entry.ghostSample.get());
    exposures.push_back(entry.exposure);
  }
  return chooseGhostReference(samples, exposures);
}

GhostWeights::GhostWeights(const DeghostSettings& settings, const ImageList& list, int width,
                           int height, int levels, const WeightMapSettings& weightMaps)
    : width_(width), height_(height), levels_(levels),
      sampleLevel_(ghostSampleLevel(width, height, levels)), weightMaps_(weightMaps) {
  // The table is copied so that the one passed in need not outlive this object.
  if (weightMaps_.weightCurve != nullptr) {
    weightCurve_.assign(weightMaps_.weightCurve, weightMaps_.weightCurve + EXPOSURE_TABLE_SIZE);
    weightMaps_.weightCurve = weightCurve_.data();
  }
  const int n = list.count();
  maps_.resize(static_cast<size_t>(n));
  std::vector<const GhostSample*> samples;
  std::vector<double> exposures;
  const LevelDims dims = levelSize(width, height, sampleLevel_);
  for (const ImageEntry& entry : list.entries) {
    const GhostSample* s = entry.ghostSample.get();
    if (s == nullptr || s->width != dims.width || s->height != dims.height)
      fatalError("No motion sample of " + entry.name);
    samples.push_back(s);
    exposures.push_back(entry.exposure);
  }
  reference_ = ghostReferenceIndex(list, settings.reference);
  // With fewer than two images all maps stay empty, so apply and motionRows change nothing.
  if (n < 2) return;
  const std::vector<Cumulative> histograms = cumulativeHistograms(samples);
  MotionMasks masks = detectMotion(samples, histograms, exposures, reference_, settings.level);
  const MotionMaskCleanup cleanup = cleanupFor(settings.level, dims.width, dims.height);
  std::vector<uint16_t> all;
  for (int k = 0; k < n; ++k) {
    const std::vector<uint8_t>& raw = masks.moving[static_cast<size_t>(k)];
    if (raw.empty()) continue;
    std::vector<uint16_t> soft(raw.size());
    cleanMotionMask(raw.data(), dims.width, dims.height, cleanup, soft.data());
    // Cleaning may drop every region; the frame then counts as static and keeps an empty pyramid.
    if (std::all_of(soft.begin(), soft.end(), [](uint16_t v) { return v == 0; })) continue;
    if (all.empty()) all.assign(soft.size(), 0);
    // The per-pixel maximum over frames is what the reference's weight and the written mask
    // follow.
    for (size_t i = 0; i < soft.size(); ++i) all[i] = std::max(all[i], soft[i]);
    maps_[static_cast<size_t>(k)] = buildPyramid(std::move(soft));
  }
  if (!all.empty()) union_ = buildPyramid(std::move(all));
  // The tone curves reuse detection's histograms; with no motion left there is nothing to replace.
  if (weightMaps_.weightCurve != nullptr && !union_.empty())
    curves_ = toneCurvesFromReference(histograms, reference_);
  else
    weightMaps_.weightCurve = nullptr;  // nothing to replace
}

GhostWeights::MapPyramid GhostWeights::buildPyramid(std::vector<uint16_t> base) const {
  // Entry i is level sampleLevel_ + i. With sampleLevel_ 2 and 9 levels, levels 3 to 6 keep the
  // largest child and levels 7 and 8 the mean.
  MapPyramid pyramid;
  pyramid.push_back(std::move(base));
  for (int l = sampleLevel_ + 1; l < levels_; ++l)
    pyramid.push_back(coarserMap(pyramid.back(), levelSize(width_, height_, l - 1),
                                 levelSize(width_, height_, l), l - sampleLevel_ <= kLevelsWithLargest));
  return pyramid;
}

template <typename Use>
void GhostWeights::forEachValue(const MapPyramid& map, int level, int first, int rows,
                                Use use) const {
  const LevelDims dims = levelSize(width_, height_, level);
  const size_t w = static_cast<size_t>(dims.width);
  // Stored levels have the level's own size, and use gets indices relative to row first.
  if (level >= sampleLevel_) {
    const std::vector<uint16_t>& values = map[static_cast<size_t>(level - sampleLevel_)];
    const size_t offset = static_cast<size_t>(first) * w;
    for (size_t i = 0; i < static_cast<size_t>(rows) * w; ++i) use(i, values[offset + i]);
    return;
  }
  // Finer levels: bilinear from the sample level's map.
  const LevelDims base = levelSize(width_, height_, sampleLevel_);
  const std::vector<uint16_t>& values = map[0];
  const int shift = sampleLevel_ - level;
  for (int r = 0; r < rows; ++r) {
    const Tap ty = tapOf(first + r, shift, base.height);
    const uint16_t* row0 = values.data() + static_cast<size_t>(ty.index0) * base.width;
    const uint16_t* row1 = values.data() + static_cast<size_t>(ty.index1) * base.width;
    // Both weights are in 1/128, so the sum is in 1/16384, and adding 8192 before shifting by 14
    // rounds it. Its largest value, 65535 * 16384 = 1073725440, fits in 32 bits.
    const uint32_t wy1 = static_cast<uint32_t>(ty.fraction), wy0 = 128 - wy1;
    for (size_t x = 0; x < w; ++x) {
      const Tap tx = tapOf(static_cast<int>(x), shift, base.width);
      const uint32_t wx1 = static_cast<uint32_t>(tx.fraction), wx0 = 128 - wx1;
      const uint32_t top = row0[tx.index0] * wx0 + row0[tx.index1] * wx1;
      const uint32_t bottom = row1[tx.index0] * wx0 + row1[tx.index1] * wx1;
      use(static_cast<size_t>(r) * w + x, static_cast<uint16_t>((top * wy0 + bottom * wy1 + 8192) >> 14));
    }
  }
}

void GhostWeights::apply(int image, int level, int first, int rows, uint16_t* weights) const {
  // Where any frame moves, a zero reference weight becomes 1, so the reference is not left
  // weightless there when the other frames' weights are taken down.
  if (image == reference_) {
    if (union_.empty()) return;
    forEachValue(union_, level, first, rows, [&](size_t i, uint16_t motion) {
      if (motion != 0 && weights[i] == 0) weights[i] = 1;
    });
    return;
  }
  const MapPyramid& map = maps_[static_cast<size_t>(image)];
  if (map.empty()) return;
  forEachValue(map, level, first, rows, [&](size_t i, uint16_t motion) {
    // A motion of 32768 about halves a weight. The product, at most 65535 * 65535 = 4294836225,
    // fits the unsigned 32-bit arithmetic.
    weights[i] = static_cast<uint16_t>(weights[i] * (kFull - motion) / kFull);
  });
}

bool GhostWeights::motionRows(int image, int level, int first, int rows, uint16_t* out) const {
  // Returns false for the reference and for frames without motion, leaving out untouched, so
  // callers skip them.
  if (image == reference_) return false;
  const MapPyramid& map = maps_[static_cast<size_t>(image)];
  if (map.empty()) return false;
  forEachValue(map, level, first, rows, [&](size_t i, uint16_t motion) { out[i] = motion; });
  return true;
}

void GhostWeights::unionRows(int first, int rows, uint16_t* out) const {
  // Rows are at full resolution, and all zeros when no frame moved.
  if (union_.empty()) {
    std::fill_n(out, static_cast<size_t>(rows) * static_cast<size_t>(width_), 0);
    return;
  }
  forEachValue(union_, 0, first, rows, [&](size_t i, uint16_t motion) { out[i] = motion; });
}

void GhostWeights::writeMask(const std::string& path, const Region* crop,
                             const TiffWriteSettings& files) const {
  const Region whole{0, 0, width_, height_};
  const Region& area = crop ? *crop : whole;
  std::vector<uint8_t> mask(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
  std::vector<uint16_t> row(static_cast<size_t>(width_));
  for (int y = 0; y < area.height; ++y) {
    unionRows(area.y + y, 1, row.data());
    // Rounds 0..65535 to 0..255: 65535 gives 255 and 32768 gives 128.
    for (int x = 0; x < area.width; ++x)
      mask[static_cast<size_t>(y) * area.width + static_cast<size_t>(x)] =
          static_cast<uint8_t>((row[static_cast<size_t>(area.x + x)] * 255u + 32767u) / kFull);
  }
  TiffWriteSettings maskFile = files;
  // The canvas is shifted by the crop's offset, so the mask lines up with the canvas area it was
  // cut from.
  maskFile.canvas = {files.canvas.x + area.x, files.canvas.y + area.y, area.width, area.height};
  writeRawImage(path, mask.data(), area.width, area.height, LAYOUT_GREY8, maskFile);
}
