#include "engine/base/console.h"
#include "engine/fusion/noise_reduction.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/run_temp_files.h"
#include "engine/base/temp_files.h"
#include "engine/base/tracked_alloc.h"
#include "engine/fusion/laplacian_pyramid.h"
#include "engine/imaging/ycc.h"

namespace {

std::string parkedLevelName(int level) { return makeTempName("orvane_nr_tmp", "nr", level); }

size_t pixelCount(const LevelDims& d) {
  return static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
}

// factor x own + (1 - factor) x mean, truncated toward zero.
inline int16_t pulledToward(int own, int64_t mean, float factor) {
  const double v = static_cast<double>(factor) * own + (1.0 - factor) * static_cast<double>(mean);
  return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
}

}  // namespace

int noiseLimit(float threshold) {
  const double limit = static_cast<double>(threshold) * NOISE_THRESHOLD_UNIT;
  return static_cast<int>(std::clamp(limit, -2147483647.0, 2147483647.0));
}

namespace {

// Totals over covered pixels: a column of the window, or the whole window.
struct WindowStats {
  int64_t g = 0, r = 0, b = 0;
  int32_t count = 0;
  int32_t lumaOver = 0;    // pixels with |g| above the luma limit
  int32_t chromaOver = 0;  // pixels with max(|r|, |b|) above the chroma limit

  void add(const WindowStats& o, int sign) {
    g += sign * o.g;
    r += sign * o.r;
    b += sign * o.b;
    count += sign * o.count;
    lumaOver += sign * o.lumaOver;
    chromaOver += sign * o.chromaOver;
  }
};

class PixelClassifier {
 public:
  PixelClassifier(int lumaLimit, int chromaLimit) : luma_(lumaLimit), chroma_(chromaLimit) {}
  WindowStats of(const WorkPixel& p) const {
    WindowStats s;
    if (p.a == 0) return s;
    s.g = p.g;
    s.r = p.r;
    s.b = p.b;
    s.count = 1;
    s.lumaOver = std::abs(static_cast<int>(p.g)) > luma_;
    s.chromaOver = std::max(std::abs(static_cast<int>(p.r)), std::abs(static_cast<int>(p.b))) > chroma_;
    return s;
  }

 private:
  int luma_, chroma_;
};

}  // namespace

void smoothDetailLevel(WorkPixel* pixels, int width, int height, float lumaLimitIn,
                       float colorLimitIn, const NoiseSettings& noise, int verbosity) {
  const PixelClassifier classify(noiseLimit(lumaLimitIn), noiseLimit(colorLimitIn));
  const int radius = std::max(noise.radius, 0);
  int64_t lumaSmoothed = 0;
  int64_t chromaSmoothed = 0;
  auto at = [&](int x, int y) -> WorkPixel& { return pixels[static_cast<size_t>(y) * width + x]; };

  // The window totals are kept up to date as pixels change, so every
  // window sees the values already smoothed above and to the left of its
  // centre, exactly as if it were summed afresh. columns[x] holds rows
  // y - radius .. y + radius of column x.
  std::vector<WindowStats> columns(static_cast<size_t>(std::max(width, 0)));
  for (int y = radius; y < height - radius; ++y) {
    for (int x = 0; x < width; ++x) {
      if (y == radius) {
        for (int wy = 0; wy <= 2 * radius; ++wy) columns[x].add(classify.of(at(x, wy)), 1);
      } else {
        columns[x].add(classify.of(at(x, y - radius - 1)), -1);
        columns[x].add(classify.of(at(x, y + radius)), 1);
      }
    }
    if (width - radius <= radius) continue;
    WindowStats window;
    for (int x = 0; x < 2 * radius; ++x) window.add(columns[x], 1);
    for (int x = radius; x < width - radius; ++x) {
      window.add(columns[x + radius], 1);
      if (x > radius) window.add(columns[x - radius - 1], -1);
      WorkPixel& centre = at(x, y);
      if (centre.a == 0 || window.count == 0) continue;
      const WindowStats before = classify.of(centre);
      if (window.chromaOver == 0) {
        centre.r = pulledToward(centre.r, window.r / window.count, noise.colorFactor);
        centre.b = pulledToward(centre.b, window.b / window.count, noise.colorFactor);
        ++chromaSmoothed;
      }
      if (window.lumaOver == 0) {
        centre.g = pulledToward(centre.g, window.g / window.count, noise.lumaFactor);
        ++lumaSmoothed;
      }
      // Carry the change into the totals that contain this pixel.
      WindowStats change = classify.of(centre);
      change.add(before, -1);
      columns[x].add(change, 1);
      window.add(change, 1);
    }
  }

  if (verbosity > 1) {
    const double total = static_cast<double>(width) * static_cast<double>(height);
    const double lumaPct = total > 0 ? lumaSmoothed * 100.0 / total : 0.0;
    const double chromaPct = total > 0 ? chromaSmoothed * 100.0 / total : 0.0;
    consolePrintf("Noise reduction complete (%.2f -> %.2f%% / %.2f -> %.2f%%)...\n", lumaLimitIn,
                lumaPct, colorLimitIn, chromaPct);
  }
}

void reduceNoise(WorkPixel* pixels, int width, int height, float lumaThreshold,
                 float colorThreshold, const NoiseSettings& noise, const PyramidSettings& pyramid,
                 int colorspace, int verbosity) {
  const int levels = std::max(std::max(noise.lumaLevels, noise.colorLevels), 0);
  const LevelDims half = levelSize(width, height, 1);
  auto* work = static_cast<WorkPixel*>(trackedCalloc(pixelCount(half) * sizeof(WorkPixel)));

  if (verbosity != 0)
    consolePrintf(
        "Reducing noise. L/C Thresholds=%.2f,%.2f,  L/C Factors=%.2f,%.2f,  L/C "
        "Levels=%d,%d,  Radius=%d.\n",
        lumaThreshold, colorThreshold, noise.lumaFactor, noise.colorFactor, noise.lumaLevels,
        noise.colorLevels, noise.radius);
  const bool rgb = colorspace != 1;
  if (rgb) rgbToYcc(pixels, width, height, verbosity);

  // Decomposition: detail level i is smoothed, then parked on disk while
  // the next Gaussian level takes its place in the image buffer.
  consolePrintf("Analyzing noise");
  for (int i = 0; i < levels; ++i) {
    consolePrintf(".");
    const LevelDims d = levelSize(width, height, i);
    reduceLevel(pixels, d.width, d.height, work, pyramid.wrap360);
    expandLevel(work, d.width, d.height, pixels, PIXELS_SUBTRACT, pyramid.wrap360);
    smoothDetailLevel(pixels, d.width, d.height, i < noise.lumaLevels ? lumaThreshold : -1.0f,
                      i < noise.colorLevels ? colorThreshold : -1.0f, noise, verbosity);
    if (i < levels - 1) {
      const std::string parked = parkedLevelName(i);
      registerTempFile(parked);  // removed even if the run ends early
      writeLaplacianLevel(parked, pixels, d.width, d.height, pyramid.files);
      const LevelDims next = levelSize(width, height, i + 1);
      std::memcpy(pixels, work, pixelCount(next) * sizeof(WorkPixel));
    }
  }

  // Reconstruction from the top: each parked detail level is read back
  // and its file removed at once.
  consolePrintf("\nReducing noise");
  for (int n = levels - 1; n >= 0; --n) {
    consolePrintf(".");
    const LevelDims d = levelSize(width, height, n);
    expandLevel(work, d.width, d.height, pixels, PIXELS_ADD, pyramid.wrap360);
    if (n == 0) break;
    std::memcpy(work, pixels, pixelCount(d) * sizeof(WorkPixel));
    const LevelDims finer = levelSize(width, height, n - 1);
    const std::string parked = parkedLevelName(n - 1);
    readLaplacianLevel(parked, pixels, finer.width, finer.height);
    deleteTempFile(parked);
  }
  consolePrintf("\n");

  if (rgb) yccToRgb(pixels, width, height, verbosity);
  trackedFree(work);
}
