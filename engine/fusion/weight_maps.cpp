// Exposure, contrast and saturation weight maps of a pyramid level, and
// the combined weight of one fusion iteration.
#include "engine/fusion/weight_maps.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/base/diagnostics.h"
#include "engine/base/fatal_error.h"
#include "engine/base/parallel_rows.h"
#include "engine/base/temp_files.h"
#include "engine/base/vector_kernel.h"
#include "engine/fusion/weight_curve.h"
#include "engine/imaging/guided_filter.h"
#include "engine/imaging/ycc.h"
#include "engine/io/tiff_io.h"

namespace {

// Table index of a component: the weight curve covers every 16-bit value.
inline uint16_t index(int v) { return static_cast<uint16_t>(v); }

constexpr size_t kChunk = 1024;  // pixels of a chunk of luminances

// Half the colour weight, half the grey one, of up to kChunk pixels with
// their luminances: the table look-ups, then the division on vector lanes.
// Table look-ups one at a time: emulated gathers (lane by lane inserts)
// cost more than scalar loads. (Only GCC takes the per-function switch.)
#if defined(__clang__)
#define ORVANE_SCALAR_LOOKUPS __attribute__((noinline))
#else
#define ORVANE_SCALAR_LOOKUPS __attribute__((noinline, optimize("no-tree-vectorize")))
#endif
ORVANE_SCALAR_LOOKUPS void lookUpHalfColour(
    const WorkPixel* __restrict p, const int32_t* __restrict luminance, size_t n,
    const uint16_t* __restrict curve, uint32_t* __restrict sum) {
  for (size_t i = 0; i < n; ++i)
    sum[i] = curve[index(p[i].r)] + curve[index(p[i].g)] + curve[index(p[i].b)] +
             3u * curve[index(luminance[i])];
}

inline void halfColourWeights(const WorkPixel* __restrict p, const int32_t* __restrict luminance,
                              size_t n, const uint16_t* __restrict curve,
                              uint16_t* __restrict map) {
  uint32_t sum[kChunk];
  lookUpHalfColour(p, luminance, n, curve, sum);
  for (size_t i = 0; i < n; ++i) map[i] = static_cast<uint16_t>(sum[i] / 6);
}

// Half the colour weight, half the grey one: most of the colour weight's
// detail in saturated light without its pull toward the brighter frames,
// which lifts the whole picture. Unless null, the guide of the edge-aware
// smoothing comes from the same luminances (as guideLuminance makes it).
VECTOR_KERNEL void halfColourMap(const WorkPixel* __restrict g, size_t count,
                                 const uint16_t* __restrict curve, uint16_t* __restrict map,
                                 int32_t* __restrict guide) {
  int32_t luminance[kChunk];
  for (size_t first = 0; first < count; first += kChunk) {
    const size_t n = std::min(kChunk, count - first);
    const WorkPixel* p = g + first;
    for (size_t i = 0; i < n; ++i)
      luminance[i] = (30 * p[i].r + 59 * p[i].g + 11 * p[i].b) / 100;
    if (guide != nullptr)
      for (size_t i = 0; i < n; ++i)
        guide[first + i] = p[i].a == 0 ? -1 : std::clamp(luminance[i], 0, kGuideMax);
    halfColourWeights(p, luminance, n, curve, map + first);
  }
}

VECTOR_KERNEL void exposureMap(const WorkPixel* g, size_t count, uint16_t* map,
                               const WeightMapSettings& settings) {
  const uint16_t* curve = settings.weightCurve;
  if (settings.colorspace == 1) {
    for (size_t i = 0; i < count; ++i) map[i] = curve[index(g[i].g)];
  } else if (settings.exposureWeightMode == EXPOSURE_WEIGHT_HALF_COLOUR) {
    halfColourMap(g, count, curve, map, nullptr);
  } else if (settings.exposureWeightMode == 1) {
    for (size_t i = 0; i < count; ++i)
      map[i] = static_cast<uint16_t>(
          (curve[index(g[i].r)] + curve[index(g[i].g)] + curve[index(g[i].b)]) / 3);
  } else {
    // Luminances on vector lanes first, then the table look-ups.
    uint16_t luminance[kChunk];
    for (size_t first = 0; first < count; first += kChunk) {
      const size_t n = std::min(kChunk, count - first);
      const WorkPixel* p = g + first;
      for (size_t i = 0; i < n; ++i)
        luminance[i] = index((30 * p[i].r + 59 * p[i].g + 11 * p[i].b) / 100);
      for (size_t i = 0; i < n; ++i) map[first + i] = curve[luminance[i]];
    }
  }
}

VECTOR_KERNEL void contrastMap(const WorkPixel* l, size_t count, uint16_t* map, bool ycc) {
  const int w0 = ycc ? 20 : 30;
  const int w1 = ycc ? 60 : 59;
  const int w2 = ycc ? 20 : 11;
  for (size_t i = 0; i < count; ++i) {
    const int v = (w0 * std::abs(l[i].r) + w1 * std::abs(l[i].g) + w2 * std::abs(l[i].b)) / 100;
    map[i] = static_cast<uint16_t>(std::min(4 * v, 65535));
  }
}

uint16_t saturation(const WorkPixel& p) {
  const int mx = std::max({p.r, p.g, p.b});
  const int mn = std::min({p.r, p.g, p.b});
  // mx + mn can only be 0 or less with negative components, which a
  // Gaussian level does not hold; such a pixel counts as grey.
  if (mx == mn || mx + mn <= 0) return 1;
  return static_cast<uint16_t>(std::min((mx - mn) * 65535LL / (mx + mn), 65535LL));
}

void saturationMap(const WorkPixel* g, int width, int height, uint16_t* map,
                   const WeightMapSettings& settings) {
  const size_t w = static_cast<size_t>(width);
  std::vector<WorkPixel> rgbRow(settings.colorspace == 1 ? w : 0);
  for (int y = 0; y < height; ++y) {
    const WorkPixel* row = g + y * w;
    if (settings.colorspace == 1) {
      std::copy(row, row + w, rgbRow.begin());
      yccToRgb(rgbRow.data(), width, 1, settings.verbosity);
      row = rgbRow.data();
    }
    uint16_t* out = map + y * w;
    for (size_t x = 0; x < w; ++x) out[x] = saturation(row[x]);
  }
}

// The weight in whole hundredths, as the combination uses it; a weight
// of 0 or less (or not a number) leaves its map out. Absurdly large
// weights are capped so that the conversion stays defined.
int64_t hundredths(float weight) {
  if (!(weight > 0.0f)) return 0;
  return static_cast<int64_t>(std::min(100.0f * weight, 1e9f));
}

// The guide of the edge-aware smoothing: the pixels' luminance, -1 where
// the image has no data.
VECTOR_KERNEL void guideLuminance(const WorkPixel* row, size_t w, bool ycc, int32_t* out) {
  for (size_t x = 0; x < w; ++x) {
    const WorkPixel& p = row[x];
    const int v = ycc ? p.g : (30 * p.r + 59 * p.g + 11 * p.b) / 100;
    out[x] = p.a == 0 ? -1 : std::clamp(v, 0, kGuideMax);
  }
}

// The exposure map made row by row and smoothed under the level's
// luminance (luma in YCC) as it goes; pixels without data are left out of
// every window.
void smoothedExposureMap(const WorkPixel* gaussian, int width, int height, uint16_t* map,
                         const WeightMapSettings& settings) {
  const size_t w = static_cast<size_t>(width);
  const bool ycc = settings.colorspace == 1;
  const bool halfColour = !ycc && settings.exposureWeightMode == EXPOSURE_WEIGHT_HALF_COLOUR;
  const GuideAndMapRow rows = [&](int y, int32_t* guide, uint16_t* out) {
    const WorkPixel* row = gaussian + static_cast<size_t>(y) * w;
    if (halfColour) {
      halfColourMap(row, w, settings.weightCurve, out, guide);
      return;
    }
    exposureMap(row, w, out, settings);
    guideLuminance(row, w, ycc, guide);
  };
  // 3 x 3 windows at every level: the pyramid makes them wider in the
  // picture level by level. A small epsilon keeps even faint edges; both
  // measured best with MEF-SSIM on the sample brackets (bench/quality).
  GuidedFilterParams params;
  params.radius = 1;
  params.epsilon = 0.001;
  params.wrapColumns = settings.wrap360;
  guidedFilter(rows, map, width, height, params);
}

}  // namespace

void makeWeightMap(int kind, const WorkPixel* gaussian, const WorkPixel* laplacian, int width,
                   int height, uint16_t* map, const WeightMapSettings& settings) {
  if (kind != WEIGHT_EXPOSURE && kind != WEIGHT_CONTRAST && kind != WEIGHT_SATURATION)
    fatalError("unknown weight map kind");
  if (width <= 0 || height <= 0) return;
  if (kind == WEIGHT_EXPOSURE && settings.edgeAwareExposure) {
    smoothedExposureMap(gaussian, width, height, map, settings);
    return;
  }
  const size_t w = static_cast<size_t>(width);
  // Every map value depends on its own pixel only: rows split over cores.
  forRowRanges(height, w, [&](int begin, int end) {
    const size_t first = static_cast<size_t>(begin) * w;
    const size_t count = static_cast<size_t>(end - begin) * w;
    switch (kind) {
      case WEIGHT_EXPOSURE: exposureMap(gaussian + first, count, map + first, settings); break;
      case WEIGHT_CONTRAST:
        contrastMap(laplacian + first, count, map + first, settings.colorspace == 1);
        break;
      default: saturationMap(gaussian + first, width, end - begin, map + first, settings); break;
    }
  });
}

VECTOR_KERNEL void contrastWeightsOfStored(const WorkPixel* stored, size_t count, uint16_t* map,
                                           int colorspace) {
  const bool ycc = colorspace == 1;
  const int w0 = ycc ? 20 : 30;
  const int w1 = ycc ? 60 : 59;
  const int w2 = ycc ? 20 : 11;
  // The offset comes off with the same 16-bit wrap-around as offsetSigned.
  auto value = [](int16_t v) { return std::abs(static_cast<int>(static_cast<int16_t>(v - SIGNED_OFFSET))); };
  for (size_t i = 0; i < count; ++i) {
    const int v = (w0 * value(stored[i].r) + w1 * value(stored[i].g) + w2 * value(stored[i].b)) / 100;
    map[i] = static_cast<uint16_t>(std::min(4 * v, 65535));
  }
}

bool contrastMapFiles(bool allMapsInFiles, bool debugFiles) {
  return allMapsInFiles || debugFiles || memoryTraceOn() || tiffDebugLogEnabled();
}

bool weightMapNeeded(int kind, int level, int levels, const IterationSettings iteration[2],
                     int exposureBlendLevels) {
  const IterationSettings& one = iteration[0];
  const IterationSettings& two = iteration[1];
  switch (kind) {
    case WEIGHT_EXPOSURE:
      return one.exposureWeight != 0.0f || two.exposureWeight != 0.0f ||
             levels - level <= exposureBlendLevels;
    case WEIGHT_CONTRAST: return one.contrastWeight != 0.0f || two.contrastWeight != 0.0f;
    case WEIGHT_SATURATION:
      return one.saturationWeight != 0.0f || two.saturationWeight != 0.0f;
    default: return false;
  }
}

const char* weightMapTag(int kind) {
  switch (kind) {
    case WEIGHT_EXPOSURE: return "e";
    case WEIGHT_CONTRAST: return "c";
    case WEIGHT_SATURATION: return "s";
    default: fatalError("unknown weight map kind");
  }
}

std::string weightMapName(const std::string& imageName, int kind, int level) {
  return makeTempName(imageName, weightMapTag(kind), level);
}

void writeWeightMap(const std::string& path, const uint16_t* map, int width, int height,
                    const TiffWriteSettings& settings) {
  writeTemporaryTiffImage(path, map, width, height, LAYOUT_GREY16, LAYOUT_GREY16, 0, 0, 0,
                          settings);
}

VECTOR_KERNEL void combineWeights(const uint16_t* contrast, float contrastWeight,
                                  const uint16_t* exposure, float exposureWeight,
                                  const uint16_t* saturation, float saturationWeight, int count,
                                  uint16_t* dst) {
  const int64_t wc = hundredths(contrastWeight);
  const int64_t we = hundredths(exposureWeight);
  const int64_t ws = hundredths(saturationWeight);
  // A kind left out may have no map: it reads another one, times 0, so
  // that one loop without branches serves every combination.
  const uint16_t* any =
      contrast != nullptr ? contrast : exposure != nullptr ? exposure : saturation;
  if (any == nullptr) {
    std::fill_n(dst, count, 0);
    return;
  }
  const uint16_t* c = contrast != nullptr ? contrast : any;
  const uint16_t* e = exposure != nullptr ? exposure : any;
  const uint16_t* s = saturation != nullptr ? saturation : any;
  // Weights up to 327.67 in all: the sum stays below 65535 x 32768 < 2^31
  // and 32-bit lanes do.
  if (wc + we + ws < 32768) {
    const auto c32 = static_cast<uint32_t>(wc), e32 = static_cast<uint32_t>(we),
               s32 = static_cast<uint32_t>(ws);
    for (int i = 0; i < count; ++i) {
      const uint32_t sum = c32 * c[i] + e32 * e[i] + s32 * s[i];
      dst[i] = static_cast<uint16_t>(std::min<uint32_t>(sum / 100, 65535));
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    const int64_t sum = wc * c[i] + we * e[i] + ws * s[i];
    dst[i] = static_cast<uint16_t>(std::min<int64_t>(sum / 100, 65535));
  }
}
