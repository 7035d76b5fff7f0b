// Combination of the images' Laplacian levels under their weights, one
// band of rows at a time.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/console.h"
#include "engine/base/elapsed.h"
#include "engine/base/fatal_error.h"
#include "engine/base/parallel_rows.h"
#include "engine/base/vector_kernel.h"
#include "engine/fusion/blend.h"
#include "engine/fusion/combine_mode.h"
#include "engine/fusion/laplacian_pyramid.h"
#include "engine/fusion/level_band.h"
#include "engine/fusion/noise_reduction.h"
#include "engine/fusion/weight_maps.h"
#include "engine/imaging/pixel_convert.h"
#include "engine/io/tiff_io.h"

namespace {

// Pixels combined at a time: their totals stay in the first-level cache
// while every image is added.
constexpr int COMBINE_CHUNK = 256;

// Per-pixel totals over the images of a chunk, one array per quantity so
// that the accumulation and the division run on vector lanes. The sums are
// whole numbers below 2^52 (at most MAX_COMBINED_IMAGES terms below 2^31),
// so doubles hold them exactly and a quotient truncated from a double
// division equals the integer quotient.
constexpr int MAX_COMBINED_IMAGES = 1 << 20;
struct ChunkTotals {
  double weight[COMBINE_CHUNK];       // sum of combined weights
  double weighted[3][COMBINE_CHUNK];  // sum of weight x component (r, g, b)
  double plain[3][COMBINE_CHUNK];     // sum of components
  int32_t count[COMBINE_CHUNK];        // contributing images
  int16_t best[4][COMBINE_CHUNK];      // r, g, b, alpha of the image with the largest
                                       // weight (the first on ties), all 0 if none
  int32_t bestWeight[COMBINE_CHUNK];   // that weight, -1 if none
};

// Settings and counters of the noise step of mode 1.
struct NoiseStep {
  bool active = false;
  bool luma = false;   // level is within lumaLevels
  bool color = false;  // level is within colorLevels
  int lumaLimit = 0;
  int colorLimit = 0;
  float lumaFactor = 0;
  float colorFactor = 0;
  int64_t filled = 0;
  int64_t lumaReduced = 0;
  int64_t colorReduced = 0;
};

NoiseStep noiseStepFor(int level, int mode, const NoiseSettings& settings, int colorspace) {
  NoiseStep step;
  step.lumaLimit = noiseLimit(settings.lumaThreshold);
  step.colorLimit = noiseLimit(settings.colorThreshold);
  step.active = settings.duringFusion && mode == COMBINE_MAXIMUM && colorspace == 1 &&
                (step.lumaLimit > 0 || step.colorLimit > 0);
  step.luma = level < settings.lumaLevels;
  step.color = level < settings.colorLevels;
  step.lumaFactor = settings.lumaFactor;
  step.colorFactor = settings.colorFactor;
  return step;
}

// mean x (1 - factor) + own x factor, truncated toward zero.
inline int16_t blendTowardMean(int64_t mean, int own, float factor) {
  const double v = static_cast<double>(mean) * (1.0 - factor) + static_cast<double>(own) * factor;
  return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
}

// Pulls the small details of a mode-1 pixel toward the images' mean.
void applyNoiseStep(WorkPixel& out, const ChunkTotals& t, int x, NoiseStep& step) {
  ++step.filled;
  const int64_t k = t.count[x];
  if (step.luma && std::abs(static_cast<int>(out.g)) < step.lumaLimit) {
    out.g = blendTowardMean(static_cast<int64_t>(t.plain[1][x]) / k, out.g, step.lumaFactor);
    ++step.lumaReduced;
  }
  if (step.color &&
      std::max(std::abs(static_cast<int>(out.r)), std::abs(static_cast<int>(out.b))) <
          step.colorLimit) {
    out.r = blendTowardMean(static_cast<int64_t>(t.plain[0][x]) / k, out.r, step.colorFactor);
    out.b = blendTowardMean(static_cast<int64_t>(t.plain[2][x]) / k, out.b, step.colorFactor);
    ++step.colorReduced;
  }
}

// The value of a Laplacian component as the band holds it: the level
// file's value, SIGNED_OFFSET still added (16-bit wrap-around, as
// offsetSigned undoes it).
inline int16_t valueOf(int16_t stored) { return static_cast<int16_t>(stored - SIGNED_OFFSET); }

// Adds one image's pixels to the totals. Only covered pixels take part:
// an uncovered one adds zeros. Average: weighted sums; otherwise the image
// with the largest weight. Plain: the plain sums as well (all-zero
// fallback, noise step). Inlined so that it is compiled for the caller's
// instruction set.
template <bool Average, bool Plain>
[[gnu::always_inline]] inline void accumulatePixels(const WorkPixel* lap, const uint16_t* weights,
                                                    int count, ChunkTotals& t) {
  for (int x = 0; x < count; ++x) {
    const WorkPixel q = lap[x];
    // All ones for a covered pixel, else 0: masks without branches.
    const int32_t in = -static_cast<int32_t>(q.a != 0);
    // A weight times a component fits 32 bits: 65535 x 32768 < 2^31.
    const int32_t w = weights[x] & in;
    const int32_t c[3] = {valueOf(q.r) & in, valueOf(q.g) & in, valueOf(q.b) & in};
    t.count[x] += in & 1;
    if (Average) {
      t.weight[x] += w;
      for (int k = 0; k < 3; ++k) t.weighted[k][x] += static_cast<double>(w * c[k]);
    } else {
      // All ones when this image's weight is strictly larger: the first
      // image wins ties.
      const int32_t bestWeight = t.bestWeight[x];
      const int32_t larger = in & -static_cast<int32_t>(w > bestWeight);
      t.bestWeight[x] = (w & larger) | (bestWeight & ~larger);
      const int32_t pixel[4] = {c[0], c[1], c[2], q.a};
      for (int k = 0; k < 4; ++k)
        t.best[k][x] = static_cast<int16_t>((pixel[k] & larger) | (t.best[k][x] & ~larger));
    }
    if (Plain)
      for (int k = 0; k < 3; ++k) t.plain[k][x] += c[k];
  }
}

// The weighted mean of every pixel of a chunk (mode Average).
[[gnu::always_inline]] inline void averagePixels(const ChunkTotals& t, int count, WorkPixel* out) {
  for (int x = 0; x < count; ++x) {
    // All weights 0: every covering image counts once. An uncovered pixel
    // is 0 with alpha 0 (its quotients, 0 / 1, are 0 as well).
    const bool covered = t.count[x] != 0;
    const double weight = t.weight[x];
    const double images = std::max(1.0, static_cast<double>(t.count[x]));
    const bool weighted = weight > 0;
    const double divisor = weighted ? weight : images;
    int16_t mean[3];
    for (int k = 0; k < 3; ++k) {
      const double weightedSum = t.weighted[k][x], plainSum = t.plain[k][x];
      const double sum = weighted ? weightedSum : plainSum;
      mean[k] = static_cast<int16_t>(static_cast<int32_t>(sum / divisor));
    }
    out[x] = WorkPixel{mean[0], mean[1], mean[2],
                       static_cast<int16_t>(covered ? ALPHA_OPAQUE : 0)};
  }
}

// Combines pixels [first, first + count) of row r of the band into out.
VECTOR_KERNEL void combineChunk(LevelBands& band, int r, int first, int count, int images,
                                bool maximum, NoiseStep& noise, ChunkTotals& t, WorkPixel* out) {
  // Only the sums this mode adds to start at zero.
  std::fill_n(t.count, count, 0);
  if (!maximum) {
    std::fill_n(t.weight, count, 0);
    for (int k = 0; k < 3; ++k) std::fill_n(t.weighted[k], count, 0);
  } else {
    for (int k = 0; k < 4; ++k) std::fill_n(t.best[k], count, 0);
    std::fill_n(t.bestWeight, count, -1);
  }
  if (!maximum || noise.active)
    for (int k = 0; k < 3; ++k) std::fill_n(t.plain[k], count, 0);
  for (int i = 0; i < images; ++i) {
    const WorkPixel* lap = band.lap(i, r) + first;
    const uint16_t* weights = band.weights(i, r) + first;
    if (!maximum)
      accumulatePixels<true, true>(lap, weights, count, t);
    else if (noise.active)
      accumulatePixels<false, true>(lap, weights, count, t);
    else
      accumulatePixels<false, false>(lap, weights, count, t);
  }
  if (!maximum) {
    averagePixels(t, count, out);
    return;
  }
  // With all weights 0 the first covering image is the "largest"; a pixel
  // no image covers is 0 with alpha 0.
  for (int x = 0; x < count; ++x)
    out[x] = WorkPixel{t.best[0][x], t.best[1][x], t.best[2][x], t.best[3][x]};
  if (noise.active)
    for (int x = 0; x < count; ++x)
      if (t.count[x] != 0) applyNoiseStep(out[x], t, x, noise);
}

// Combines row r of the band into out.
void combineRow(LevelBands& band, int r, int images, int width, bool maximum, NoiseStep& noise,
                ChunkTotals& totals, WorkPixel* out) {
  for (int first = 0; first < width; first += COMBINE_CHUNK) {
    const int count = std::min(COMBINE_CHUNK, width - first);
    combineChunk(band, r, first, count, images, maximum, noise, totals, out + first);
  }
}

}  // namespace

void combineLevel(const FusionSettings& settings, const ImageList& list, int level,
                  float contrastWeight, float exposureWeight, float saturationWeight, int mode,
                  WorkPixel* dest, const GhostWeights* ghosts, const GhostFill* fill,
                  const FocusWeights* focus) {
  const long start = clockTicks();
  const LevelDims dims = levelSize(settings.canvas.width, settings.canvas.height, level);
  const int width = dims.width, height = dims.height;
  const int images = list.count();

  if (settings.diagnostics.verbosity > 1)
    consolePrintf(
        "Combining %d images at level %d (%d x %d), C/E/S wgts=%.2f,%.2f,%.2f, lapl mode=%s\n",
        images, level, width, height, contrastWeight, exposureWeight, saturationWeight,
        combineModeName(mode));
  if (width <= 0 || height <= 0) return;
  if (images > MAX_COMBINED_IMAGES) fatalError("Too many images to combine");
  if (images <= 0) {
    std::memset(dest, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(WorkPixel));
    return;
  }

  float kindWeight[MAP_KINDS];
  kindWeight[WEIGHT_EXPOSURE] = effectiveWeight(exposureWeight);
  kindWeight[WEIGHT_CONTRAST] = effectiveWeight(contrastWeight);
  kindWeight[WEIGHT_SATURATION] = effectiveWeight(saturationWeight);

  const bool contrastFromLevel =
      !contrastMapFiles(settings.levelMemory == nullptr, settings.diagnostics.debugFiles);
  std::vector<ImageFiles> files(static_cast<size_t>(images));
  std::vector<const StoredPyramid*> kept(static_cast<size_t>(images), nullptr);
  for (int i = 0; i < images; ++i) {
    const StoredPyramid* stored = list[i].stored.get();
    if (stored != nullptr && stored->hasLaplacian(level)) {
      kept[static_cast<size_t>(i)] = stored;
      continue;
    }
    const std::string& name = list[i].name;
    files[i].laplacian = openLevelFile(laplacianLevelName(name, level), width, height,
                                       static_cast<int>(sizeof(WorkPixel)));
    for (int kind = 0; kind < MAP_KINDS; ++kind)
      if (kindWeight[kind] > 0.0f && !(kind == WEIGHT_CONTRAST && contrastFromLevel))
        files[i].maps[kind] = openLevelFile(weightMapName(name, kind, level), width, height,
                                            static_cast<int>(sizeof(uint16_t)));
  }

  BandSource source(files, kept, kindWeight, width, level, settings.colorspace,
                    contrastFromLevel, ghosts);
  source.focus = focus;
  const bool maximum = mode == COMBINE_MAXIMUM;
  NoiseStep noise = noiseStepFor(level, mode, settings.noise, settings.colorspace);
  const int bandRows = std::min(height, BLEND_BAND_ROWS);
  // Sources read directly give every core a slice of the band.
  const int slices = source.direct ? rowRangeThreads() : 1;
  const int sliceRows = std::max(1, bandRows / slices);
  LevelBands band(images, width, source.direct ? slices * sliceRows : bandRows);

  // Every part keeps totals and noise counters of its own, added up at
  // the end: counts do not depend on the order.
  std::vector<NoiseStep> partNoise;
  std::mutex partLock;
  auto combineRows = [&](int bandRow, int levelRow, int rows, NoiseStep& step,
                         ChunkTotals& totals) {
    for (int r = 0; r < rows; ++r)
      combineRow(band, bandRow + r, images, width, maximum, step, totals,
                 dest + static_cast<size_t>(levelRow + r) * static_cast<size_t>(width));
  };
  const size_t rowUnits = static_cast<size_t>(images) * static_cast<size_t>(width);
  if (source.direct) {
    // Any thread may read any row: every core takes a share of the level
    // and works through it in a slice of the band of its own, with one
    // hand-over per level instead of two per band (on small levels the
    // hand-overs cost more than the work).
    std::atomic<int> nextSlice{0};
    forRowRanges(height, rowUnits, [&](int begin, int end) {
      const int slice = nextSlice++;
      if (slice >= slices) fatalError("More level parts than band slices");
      const int bandRow = slice * sliceRows;
      auto totals = std::make_unique<ChunkTotals>();
      const auto mapRows = std::make_unique_for_overwrite<uint16_t[]>(
          MAP_KINDS * static_cast<size_t>(sliceRows) * static_cast<size_t>(width));
      NoiseStep partStep = noise;
      for (int top = begin; top < end; top += sliceRows) {
        const int rows = std::min(sliceRows, end - top);
        readBandRows(source, band, bandRow, top, rows, mapRows.get());
        if (fill) fill->replaceRows(band, bandRow, top, rows, kindWeight);
        combineRows(bandRow, top, rows, partStep, *totals);
      }
      std::lock_guard<std::mutex> guard(partLock);
      partNoise.push_back(partStep);
    });
  } else {
    for (int top = 0; top < height; top += bandRows) {
      const int rows = std::min(bandRows, height - top);
      readBandByImage(source, band, top, rows);
      // Rows of the band split over cores.
      forRowRanges(rows, rowUnits, [&](int firstRow, int endRow) {
        auto totals = std::make_unique<ChunkTotals>();
        NoiseStep partStep = noise;
        if (fill) fill->replaceRows(band, firstRow, top + firstRow, endRow - firstRow, kindWeight);
        combineRows(firstRow, top + firstRow, endRow - firstRow, partStep, *totals);
        std::lock_guard<std::mutex> guard(partLock);
        partNoise.push_back(partStep);
      });
    }
  }
  for (const NoiseStep& part : partNoise) {
    noise.filled += part.filled;
    noise.lumaReduced += part.lumaReduced;
    noise.colorReduced += part.colorReduced;
  }

  for (ImageFiles& f : files) {
    if (f.laplacian == nullptr) continue;  // kept in memory
    closeTrackedTiff(f.laplacian);
    for (TIFF* map : f.maps)
      if (map != nullptr) closeTrackedTiff(map);
  }

  if (noise.active && settings.diagnostics.verbosity > 0) {
    const double filled = static_cast<double>(noise.filled);
    consolePrintf("NR (luma, color) = %.1f%%, %.1f%%\n",
                filled > 0 ? noise.lumaReduced * 100.0 / filled : 0.0,
                filled > 0 ? noise.colorReduced * 100.0 / filled : 0.0);
  }
  printElapsed("Get Laplacian", start, clockTicks());
}
