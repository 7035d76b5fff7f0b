// Combination of the images' Laplacian levels under their weights, one
// band of rows at a time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "engine/image/tiff_io.h"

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

// Per-pixel totals over the images of one row.
struct PixelTotals {
  int64_t weight;       // sum of combined weights
  int64_t weighted[3];  // sum of weight x component (r, g, b)
  int64_t plain[3];     // sum of components
  int32_t count;        // contributing images
  int32_t best;         // image with the largest weight (first on ties)
  int32_t bestWeight;
  int32_t pad;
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
void applyNoiseStep(WorkPixel& out, const PixelTotals& t, NoiseStep& step) {
  ++step.filled;
  const int64_t k = t.count;
  if (step.luma && std::abs(static_cast<int>(out.g)) < step.lumaLimit) {
    out.g = blendTowardMean(t.plain[1] / k, out.g, step.lumaFactor);
    ++step.lumaReduced;
  }
  if (step.color &&
      std::max(std::abs(static_cast<int>(out.r)), std::abs(static_cast<int>(out.b))) <
          step.colorLimit) {
    out.r = blendTowardMean(t.plain[0] / k, out.r, step.colorFactor);
    out.b = blendTowardMean(t.plain[2] / k, out.b, step.colorFactor);
    ++step.colorReduced;
  }
}

// Adds one image's row to the totals. Only covered pixels take part.
// Average: weighted sums; otherwise the image with the largest weight.
// Plain: the plain sums as well (all-zero fallback, noise step).
template <bool Average, bool Plain>
void accumulateRow(const WorkPixel* lap, const uint16_t* weights, int image, int width,
                   PixelTotals* totals) {
  for (int x = 0; x < width; ++x) {
    const WorkPixel p = lap[x];
    if (p.a == 0) continue;
    PixelTotals& t = totals[x];
    const int32_t w = weights[x];
    ++t.count;
    if (Average) {
      t.weight += w;
      t.weighted[0] += static_cast<int64_t>(w) * p.r;
      t.weighted[1] += static_cast<int64_t>(w) * p.g;
      t.weighted[2] += static_cast<int64_t>(w) * p.b;
    } else if (w > t.bestWeight) {  // strictly larger: the first wins ties
      t.bestWeight = w;
      t.best = image;
    }
    if (Plain) {
      t.plain[0] += p.r;
      t.plain[1] += p.g;
      t.plain[2] += p.b;
    }
  }
}

// Band buffers of one level: n x rows x width Laplacian pixels and
// combined weights, and per image one row per weight map kind (images
// are read in parallel).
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


// Combines row r of the band into out.
void combineRow(LevelBands& band, int r, int images, int width, bool maximum, NoiseStep& noise,
                PixelTotals* totals, WorkPixel* out) {
  std::fill(totals, totals + width, PixelTotals{0, {0, 0, 0}, {0, 0, 0}, 0, -1, -1, 0});
  for (int i = 0; i < images; ++i) {
    if (!maximum)
      accumulateRow<true, true>(band.lap(i, r), band.weights(i, r), i, width, totals);
    else if (noise.active)
      accumulateRow<false, true>(band.lap(i, r), band.weights(i, r), i, width, totals);
    else
      accumulateRow<false, false>(band.lap(i, r), band.weights(i, r), i, width, totals);
  }
  for (int x = 0; x < width; ++x) {
    const PixelTotals& t = totals[x];
    if (t.count == 0) {  // no image covers it: 0, alpha 0
      out[x] = WorkPixel{0, 0, 0, 0};
      continue;
    }
    if (maximum) {
      // With all weights 0 the first covering image is the "largest".
      out[x] = band.lap(t.best, r)[x];
      if (noise.active) applyNoiseStep(out[x], t, noise);
      continue;
    }
    // All weights 0: every covering image counts once.
    const int64_t divisor = t.weight > 0 ? t.weight : t.count;
    const int64_t* sums = t.weight > 0 ? t.weighted : t.plain;
    out[x].r = static_cast<int16_t>(sums[0] / divisor);
    out[x].g = static_cast<int16_t>(sums[1] / divisor);
    out[x].b = static_cast<int16_t>(sums[2] / divisor);
    out[x].a = ALPHA_OPAQUE;
  }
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

  const bool maximum = mode == COMBINE_MAXIMUM;
  NoiseStep noise = noiseStepFor(level, mode);
  const int bandRows = std::min(height, BLEND_BAND_ROWS);
  LevelBands band(images, width, bandRows);

  std::vector<NoiseStep> partNoise;
  std::mutex partLock;
  for (int top = 0; top < height; top += bandRows) {
    const int rows = std::min(bandRows, height - top);

    // Read the band of every image and its combined weights; each image
    // has its own files and buffers, so images split over cores.
    forRowRanges(images, static_cast<size_t>(rows) * static_cast<size_t>(width),
                 [&](int firstImage, int endImage) {
      for (int i = firstImage; i < endImage; ++i) {
        for (int r = 0; r < rows; ++r)
          readScanlineOrExit(files[i].laplacian, band.lap(i, r), static_cast<uint32_t>(top + r));
        offsetSigned(band.lap(i, 0), width, rows, band.lap(i, 0), -1);
        for (int r = 0; r < rows; ++r) {
          const uint16_t* map[MAP_KINDS] = {nullptr, nullptr, nullptr};
          for (int kind = 0; kind < MAP_KINDS; ++kind) {
            if (files[i].maps[kind] == nullptr) continue;
            readScanlineOrExit(files[i].maps[kind], band.mapRow(i, kind),
                               static_cast<uint32_t>(top + r));
            map[kind] = band.mapRow(i, kind);
          }
          combineWeights(map[WEIGHT_CONTRAST], kindWeight[WEIGHT_CONTRAST], map[WEIGHT_EXPOSURE],
                         kindWeight[WEIGHT_EXPOSURE], map[WEIGHT_SATURATION],
                         kindWeight[WEIGHT_SATURATION], width, band.weights(i, r));
        }
      }
    });

    // Rows of the band split over cores, each part with its own totals
    // and noise counters (added up at the end: counts do not depend on
    // the order).
    forRowRanges(rows, static_cast<size_t>(images) * static_cast<size_t>(width),
                 [&](int firstRow, int endRow) {
      std::vector<PixelTotals> totals(static_cast<size_t>(width));
      NoiseStep partStep = noise;
      for (int r = firstRow; r < endRow; ++r)
        combineRow(band, r, images, width, maximum, partStep, totals.data(),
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
