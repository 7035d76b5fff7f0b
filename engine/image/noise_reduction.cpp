/*
 * Reduces noise by splitting the image into a Laplacian pyramid inside its own buffer, smoothing
 * each detail level, then rebuilding it. RGB input is turned into YCC first, with g holding luma
 * and r, b chroma. One half-size work buffer holds the next coarser Gaussian level. Every detail
 * level but the last is parked in a registered temp file, and these files are read back from the
 * top down during reconstruction. gParams supplies the radius, factors and level counts.
 */
#include "engine/image/noise_reduction.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/cli/params.h"
#include "engine/fusion/pyramid.h"
#include "engine/image/image_utils.h"
#include "engine/image/run_temp_files.h"

namespace {

std::string parkedLevelName(int level) { return makeTempName("orvane_nr_tmp", "nr", level); }

size_t pixelCount(const LevelDims& d) {
  return static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
}

// factor x own + (1 - factor) x mean, truncated toward zero.
inline int16_t pulledToward(int own, long mean, float factor) {
  const double v = static_cast<double>(factor) * own + (1.0 - factor) * static_cast<double>(mean);
  return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
}

}  // namespace

void smoothDetailLevel(WorkPixel* pixels, int width, int height, float lumaLimitIn,
                       float colorLimitIn) {
  // A negative threshold (-1, passed for levels past a channel's count) gives a negative limit, so
  // every covered pixel counts as over and that channel stays untouched.
  const int lumaLimit = static_cast<int>(lumaLimitIn * NOISE_THRESHOLD_UNIT);
  const int chromaLimit = static_cast<int>(colorLimitIn * NOISE_THRESHOLD_UNIT);
  const int radius = std::max(gParams.noiseRadius, 0);
  long lumaSmoothed = 0;
  long chromaSmoothed = 0;

  // The image changes during the visit, so every window sees the values
  // already smoothed above and to the left of its centre.
  for (int y = radius; y < height - radius; ++y) {
    for (int x = radius; x < width - radius; ++x) {
      WorkPixel& centre = pixels[static_cast<size_t>(y) * width + x];
      // Transparent centres are skipped, and transparent neighbours count toward neither the mean
      // nor the limits.
      if (centre.a == 0) continue;
      long k = 0, sumG = 0, sumR = 0, sumB = 0;
      int lumaOver = 0, chromaOver = 0;
      for (int wy = y - radius; wy <= y + radius; ++wy) {
        const WorkPixel* row = pixels + static_cast<size_t>(wy) * width;
        for (int wx = x - radius; wx <= x + radius; ++wx) {
          const WorkPixel& p = row[wx];
          if (p.a == 0) continue;
          ++k;
          sumG += p.g;
          sumR += p.r;
          sumB += p.b;
          if (std::abs(p.g) > lumaLimit) ++lumaOver;
          if (std::max(std::abs(p.r), std::abs(p.b)) > chromaLimit) ++chromaOver;
        }
      }
      if (k == 0) continue;
      // Smoothing happens only when no covered pixel in the window is over the limit, so strong
      // detail nearby leaves the centre as it is; chroma tests the larger of |r| and |b|.
      if (chromaOver == 0) {
        // sumR / k is integer division, truncating toward zero.
        centre.r = pulledToward(centre.r, sumR / k, gParams.colorFactor);
        centre.b = pulledToward(centre.b, sumB / k, gParams.colorFactor);
        ++chromaSmoothed;
      }
      if (lumaOver == 0) {
        centre.g = pulledToward(centre.g, sumG / k, gParams.lumaFactor);
        ++lumaSmoothed;
      }
    }
  }

  if (gParams.verbosity > 1) {
    const double total = static_cast<double>(width) * static_cast<double>(height);
    // Percentages are of every pixel, including the border and transparent ones.
    const double lumaPct = total > 0 ? lumaSmoothed * 100.0 / total : 0.0;
    const double chromaPct = total > 0 ? chromaSmoothed * 100.0 / total : 0.0;
    std::printf("Noise reduction complete (%.2f -> %.2f%% / %.2f -> %.2f%%)...\n", lumaLimitIn,
                lumaPct, colorLimitIn, chromaPct);
  }
}

void reduceNoise(WorkPixel* pixels, int width, int height, float lumaThreshold,
                 float colorThreshold) {
  // Runs as many levels as the larger count; levels past the smaller count get a -1 threshold for
  // that channel.
  const int levels = std::max(std::max(gParams.lumaLevels, gParams.colorLevels), 0);
  const LevelDims half = levelSize(width, height, 1);
  auto* work = static_cast<WorkPixel*>(trackedCalloc(pixelCount(half) * sizeof(WorkPixel)));

  if (gParams.verbosity != 0)
    std::printf(
        "Reducing noise. L/C Thresholds=%.2f,%.2f,  L/C Factors=%.2f,%.2f,  L/C "
        "Levels=%d,%d,  Radius=%d.\n",
        lumaThreshold, colorThreshold, gParams.lumaFactor, gParams.colorFactor,
        gParams.lumaLevels, gParams.colorLevels, gParams.noiseRadius);
  // colorspace 1 means the pixels are already YCC.
  const bool rgb = gParams.colorspace != 1;
  if (rgb) rgbToYcc(pixels, width, height);

  // Decomposition: detail level i is smoothed, then parked on disk while
  // the next Gaussian level takes its place in the image buffer.
  std::printf("Analyzing noise");
  for (int i = 0; i < levels; ++i) {
    std::printf(".");
    const LevelDims d = levelSize(width, height, i);
    // reduceLevel leaves Gaussian level i+1 in work; subtracting its expansion leaves level i's
    // detail in pixels.
    reduceLevel(pixels, d.width, d.height, work);
    expandLevel(work, d.width, d.height, pixels, PIXELS_SUBTRACT);
    smoothDetailLevel(pixels, d.width, d.height, i < gParams.lumaLevels ? lumaThreshold : -1.0f,
                      i < gParams.colorLevels ? colorThreshold : -1.0f);
    // The last detail level stays in pixels, and reconstruction starts from it with work still
    // holding the coarsest Gaussian level.
    if (i < levels - 1) {
      const std::string parked = parkedLevelName(i);
      registerTempFile(parked);  // removed even if the run ends early
      writeLaplacianLevel(parked, pixels, d.width, d.height);
      const LevelDims next = levelSize(width, height, i + 1);
      // Only the next level's pixel count is copied; pixels is reused at the smaller size.
      std::memcpy(pixels, work, pixelCount(next) * sizeof(WorkPixel));
    }
  }

  // Reconstruction from the top: each parked detail level is read back
  // and its file removed at once.
  std::printf("\nReducing noise");
  for (int n = levels - 1; n >= 0; --n) {
    std::printf(".");
    const LevelDims d = levelSize(width, height, n);
    // Adding the expanded coarser level to detail n yields Gaussian level n.
    expandLevel(work, d.width, d.height, pixels, PIXELS_ADD);
    if (n == 0) break;
    // Level n moves into work so the next pass expands it under detail n-1.
    std::memcpy(work, pixels, pixelCount(d) * sizeof(WorkPixel));
    const LevelDims finer = levelSize(width, height, n - 1);
    const std::string parked = parkedLevelName(n - 1);
    readLaplacianLevel(parked, pixels, finer.width, finer.height);
    deleteTempFile(parked);
  }
  std::printf("\n");

  if (rgb) yccToRgb(pixels, width, height);
  trackedFree(work);
}
