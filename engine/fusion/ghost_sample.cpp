/*
 * Chooses the pyramid level that motion samples come from, and copies a frame's Gaussian level at
 * that size. YCC levels are turned back to RGB, so detection always compares RGB pixels.
 */
#include "engine/fusion/ghost_sample.h"

#include <algorithm>

#include "engine/imaging/pyramid_filters.h"
#include "engine/imaging/ycc.h"

int ghostSampleLevel(int canvasWidth, int canvasHeight, int levels) {
  for (int l = 0; l < levels; ++l) {
    const LevelDims dims = levelSize(canvasWidth, canvasHeight, l);
    if (std::max(dims.width, dims.height) <= GHOST_SAMPLE_SIDE) return l;
  }
  // When no level is small enough, the top level is used; with no levels at all, 0.
  return std::max(levels - 1, 0);
}

std::shared_ptr<const GhostSample> takeGhostSample(const WorkPixel* gaussian, int width,
                                                   int height, int colorspace) {
  auto sample = std::make_shared<GhostSample>();
  sample->width = width;
  sample->height = height;
  sample->pixels.assign(gaussian, gaussian + static_cast<size_t>(width) * static_cast<size_t>(height));
  if (colorspace == 1) yccToRgb(sample->pixels.data(), width, height, 0);
  return sample;
}
