// Combination of the images' Laplacian levels under their weights, one
// band of rows at a time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/cli/texts.h"
#include "engine/fusion/blend.h"
#include "engine/fusion/pyramid.h"
#include "engine/fusion/weight_maps.h"
#include "engine/image/console.h"
#include "engine/image/image_utils.h"
#include "engine/image/noise_reduction.h"
#include "engine/image/parallel_rows.h"
#include "engine/image/tiff_direct_rows.h"
#include "engine/image/tiff_io.h"
#include "engine/image/vector_kernel.h"

namespace {

constexpr int MAP_KINDS = 3;

// The level files of one image that this level reads.
struct ImageFiles {
  TIFF* laplacian = nullptr;
  TIFF* maps[MAP_KINDS] = {nullptr, nullptr, nullptr};  // by WeightMapKind
};

// Opens a level file and makes sure its rows fit the band buffers, so a
// stale or foreign file can never write past them.
TIFF* openLevelFile(const std::string& path, int width, int height, int pixelBytes) {
  TIFF* handle = openTrackedTiff(path, "r");
  uint32_t w = 0, h = 0;
  TIFFGetField(handle, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(handle, TIFFTAG_IMAGELENGTH, &h);
  const bool fits = w == static_cast<uint32_t>(width) && h == static_cast<uint32_t>(height) &&
                    !TIFFIsTiled(handle) && tiffPixelBytes(handle) == pixelBytes &&
                    TIFFScanlineSize64(handle) ==
                        static_cast<uint64_t>(width) * static_cast<uint64_t>(pixelBytes);
  if (!fits) {
    closeTrackedTiff(handle);
    fatalError("Level file " + path + " does not match a " + std::to_string(width) + " x " +
               std::to_string(height) + " level");
  }
  return handle;
}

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
  int32_t bestWeight[COMBINE_CHUNK];   // weight (the first one on ties); 0 if none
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

NoiseStep noiseStepFor(int level, int mode) {
  NoiseStep step;
  step.lumaLimit = noiseLimit(gParams.lumaThreshold);
  step.colorLimit = noiseLimit(gParams.colorThreshold);
  step.active = gParams.noiseDuringFusion && mode == COMBINE_MAXIMUM && gParams.colorspace == 1 &&
                (step.lumaLimit > 0 || step.colorLimit > 0);
  step.luma = level < gParams.lumaLevels;
  step.color = level < gParams.colorLevels;
  step.lumaFactor = gParams.lumaFactor;
  step.colorFactor = gParams.colorFactor;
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

// A Laplacian component as stored in the band: the level file's value,
// SIGNED_OFFSET still added (16-bit wrap-around, as offsetSigned undoes it).
inline int16_t stored(int16_t v) { return static_cast<int16_t>(v - SIGNED_OFFSET); }

inline WorkPixel decoded(const WorkPixel& p) {
  return WorkPixel{stored(p.r), stored(p.g), stored(p.b), p.a};
}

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
    const int32_t c[3] = {stored(q.r) & in, stored(q.g) & in, stored(q.b) & in};
    t.count[x] -= in;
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

// Band buffers of one level: n x rows x width Laplacian pixels (as stored,
// offset included) and combined weights, and per image one row per weight
// map kind (images are read in parallel).
class LevelBands {
 public:
  LevelBands(int images, int width, int rows)
      : images_(images), width_(width), rows_(rows),
        lap_(static_cast<WorkPixel*>(trackedAlloc(bandPixels() * sizeof(WorkPixel)))),
        weights_(static_cast<uint16_t*>(trackedAlloc(bandPixels() * sizeof(uint16_t)))),
        mapRows_(static_cast<uint16_t*>(trackedAlloc(static_cast<size_t>(images) * MAP_KINDS *
                                                     static_cast<size_t>(width) *
                                                     sizeof(uint16_t)))) {}
  ~LevelBands() {
    trackedFree(lap_);
    trackedFree(weights_);
    trackedFree(mapRows_);
  }
  LevelBands(const LevelBands&) = delete;
  LevelBands& operator=(const LevelBands&) = delete;

  WorkPixel* lap(int image, int row) { return lap_ + offset(image, row); }
  uint16_t* weights(int image, int row) { return weights_ + offset(image, row); }
  uint16_t* mapRow(int image, int kind) {
    return mapRows_ + (static_cast<size_t>(image) * MAP_KINDS + static_cast<size_t>(kind)) *
                          static_cast<size_t>(width_);
  }

 private:
  size_t bandPixels() const {
    return static_cast<size_t>(images_) * static_cast<size_t>(rows_) *
           static_cast<size_t>(width_);
  }
  size_t offset(int image, int row) const {
    return (static_cast<size_t>(image) * static_cast<size_t>(rows_) + static_cast<size_t>(row)) *
           static_cast<size_t>(width_);
  }
  int images_, width_, rows_;
  WorkPixel* lap_;
  uint16_t* weights_;
  uint16_t* mapRows_;
};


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
  std::fill_n(t.weight, count, 0);
  for (int k = 0; k < 3; ++k) {
    std::fill_n(t.weighted[k], count, 0);
    std::fill_n(t.plain[k], count, 0);
  }
  std::fill_n(t.count, count, 0);
  for (int k = 0; k < 4; ++k) std::fill_n(t.best[k], count, 0);
  std::fill_n(t.bestWeight, count, -1);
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

// What the band reading needs: the open files, their direct readers when
// every file allows them, and the weights of the map kinds.
struct BandSource {
  const std::vector<ImageFiles>& files;
  std::vector<TiffDirectRows> laplacian;
  std::vector<std::vector<TiffDirectRows>> maps;  // by image, the kinds in use in order
  bool direct = true;
  const float* kindWeight;
  int width;

  BandSource(const std::vector<ImageFiles>& f, const float* weights, int w)
      : files(f), kindWeight(weights), width(w) {
    for (const ImageFiles& image : files) {
      laplacian.emplace_back(image.laplacian);
      direct = direct && laplacian.back().available();
      maps.emplace_back();
      for (TIFF* map : image.maps) {
        if (map == nullptr) continue;
        maps.back().emplace_back(map);
        direct = direct && maps.back().back().available();
      }
    }
  }

  void combine(const uint16_t* const* map, int count, uint16_t* weights) const {
    combineWeights(map[WEIGHT_CONTRAST], kindWeight[WEIGHT_CONTRAST], map[WEIGHT_EXPOSURE],
                   kindWeight[WEIGHT_EXPOSURE], map[WEIGHT_SATURATION],
                   kindWeight[WEIGHT_SATURATION], count, weights);
  }
};

// Reads rows top..top+rows-1 of every image into the band, with their
// combined weights. Files read directly split the rows over the cores;
// otherwise (libtiff reads a file from one thread only) the images do.
void readBand(const BandSource& source, LevelBands& band, int top, int rows) {
  const int images = static_cast<int>(source.files.size());
  const int width = source.width;
  if (source.direct) {
    forRowRanges(rows, static_cast<size_t>(images) * static_cast<size_t>(width),
                 [&](int firstRow, int endRow) {
      const auto first = static_cast<uint32_t>(top + firstRow);
      const auto n = static_cast<uint32_t>(endRow - firstRow);
      const size_t count = static_cast<size_t>(n) * static_cast<size_t>(width);
      std::vector<uint16_t> mapRows(MAP_KINDS * count);
      for (int i = 0; i < images; ++i) {
        source.laplacian[i].read(first, n, band.lap(i, firstRow));
        const uint16_t* map[MAP_KINDS] = {nullptr, nullptr, nullptr};
        size_t next = 0;
        for (int kind = 0; kind < MAP_KINDS; ++kind) {
          if (source.files[i].maps[kind] == nullptr) continue;
          uint16_t* rowsOfKind = mapRows.data() + static_cast<size_t>(kind) * count;
          source.maps[i][next++].read(first, n, rowsOfKind);
          map[kind] = rowsOfKind;
        }
        source.combine(map, static_cast<int>(count), band.weights(i, firstRow));
      }
    });
    return;
  }
  forRowRanges(images, static_cast<size_t>(rows) * static_cast<size_t>(width),
               [&](int firstImage, int endImage) {
    for (int i = firstImage; i < endImage; ++i) {
      const ImageFiles& files = source.files[i];
      for (int r = 0; r < rows; ++r)
        readScanlineOrExit(files.laplacian, band.lap(i, r), static_cast<uint32_t>(top + r));
      for (int r = 0; r < rows; ++r) {
        const uint16_t* map[MAP_KINDS] = {nullptr, nullptr, nullptr};
        for (int kind = 0; kind < MAP_KINDS; ++kind) {
          if (files.maps[kind] == nullptr) continue;
          readScanlineOrExit(files.maps[kind], band.mapRow(i, kind),
                             static_cast<uint32_t>(top + r));
          map[kind] = band.mapRow(i, kind);
        }
        source.combine(map, width, band.weights(i, r));
      }
    }
  });
}

}  // namespace

void combineLevel(const ImageList& list, int level, float contrastWeight, float exposureWeight,
                  float saturationWeight, int mode, WorkPixel* dest) {
  const long start = clockTicks();
  const LevelDims dims = levelSize(gParams.canvas.width, gParams.canvas.height, level);
  const int width = dims.width, height = dims.height;
  const int images = list.count();

  if (gParams.verbosity > 1)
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

  std::vector<ImageFiles> files(static_cast<size_t>(images));
  for (int i = 0; i < images; ++i) {
    const std::string& name = list[i].name;
    files[i].laplacian = openLevelFile(laplacianLevelName(name, level), width, height,
                                       static_cast<int>(sizeof(WorkPixel)));
    for (int kind = 0; kind < MAP_KINDS; ++kind)
      if (kindWeight[kind] > 0.0f)
        files[i].maps[kind] = openLevelFile(weightMapName(name, kind, level), width, height,
                                            static_cast<int>(sizeof(uint16_t)));
  }

  const BandSource source(files, kindWeight, width);
  const bool maximum = mode == COMBINE_MAXIMUM;
  NoiseStep noise = noiseStepFor(level, mode);
  const int bandRows = std::min(height, BLEND_BAND_ROWS);
  LevelBands band(images, width, bandRows);

  std::vector<NoiseStep> partNoise;
  std::mutex partLock;
  for (int top = 0; top < height; top += bandRows) {
    const int rows = std::min(bandRows, height - top);

    readBand(source, band, top, rows);

    // Rows of the band split over cores, each part with its own totals
    // and noise counters (added up at the end: counts do not depend on
    // the order).
    forRowRanges(rows, static_cast<size_t>(images) * static_cast<size_t>(width),
                 [&](int firstRow, int endRow) {
      auto totals = std::make_unique<ChunkTotals>();
      NoiseStep partStep = noise;
      for (int r = firstRow; r < endRow; ++r)
        combineRow(band, r, images, width, maximum, partStep, *totals,
                   dest + static_cast<size_t>(top + r) * static_cast<size_t>(width));
      std::lock_guard<std::mutex> guard(partLock);
      partNoise.push_back(partStep);
    });
  }
  for (const NoiseStep& part : partNoise) {
    noise.filled += part.filled;
    noise.lumaReduced += part.lumaReduced;
    noise.colorReduced += part.colorReduced;
  }

  for (ImageFiles& f : files) {
    closeTrackedTiff(f.laplacian);
    for (TIFF* map : f.maps)
      if (map != nullptr) closeTrackedTiff(map);
  }

  if (noise.active && gParams.verbosity > 0) {
    const double filled = static_cast<double>(noise.filled);
    consolePrintf("NR (luma, color) = %.1f%%, %.1f%%\n",
                filled > 0 ? noise.lumaReduced * 100.0 / filled : 0.0,
                filled > 0 ? noise.colorReduced * 100.0 / filled : 0.0);
  }
  printElapsed("Get Laplacian", start, clockTicks());
}
