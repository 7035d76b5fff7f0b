// Building one image's Laplacian pyramid level by level, the level files,
// and collapsing a pyramid held in memory.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/fusion/pyramid.h"
#include "engine/image/image_utils.h"
#include "engine/image/tiff_io.h"

void laplacianStep(WorkPixel* gaussian, int width, int height, WorkPixel* next) {
  reduceLevel(gaussian, width, height, next);
  expandLevel(next, width, height, gaussian, PIXELS_SUBTRACT);
}

void buildLaplacianPyramid(const std::string& imageName, WorkPixel* level0, int width,
                           int height, int levels, const PyramidLevelHooks& hooks) {
  // Two buffers take turns: the level-0 buffer and one of level-1 size,
  // which every coarser level also fits into.
  const LevelDims first = levelSize(width, height, 1);
  WorkPixel* spare = nullptr;
  if (levels > 1)
    spare = static_cast<WorkPixel*>(trackedAlloc(static_cast<size_t>(first.width) *
                                                 static_cast<size_t>(first.height) *
                                                 sizeof(WorkPixel)));
  WorkPixel* gaussian = level0;
  WorkPixel* next = spare;
  LevelDims dims{width, height};
  for (int l = 0; l < levels; ++l) {
    if (hooks.onGaussian) hooks.onGaussian(l, gaussian, dims.width, dims.height);
    if (l < levels - 1) {
      long start = clockTicks();
      reduceLevel(gaussian, dims.width, dims.height, next);
      long end = clockTicks();
      printElapsed("reduce", start, end);
      start = end;
      expandLevel(next, dims.width, dims.height, gaussian, PIXELS_SUBTRACT);
      printElapsed("expand", start, clockTicks());
    }
    const long start = clockTicks();
    writeLaplacianLevel(laplacianLevelName(imageName, l), gaussian, dims.width, dims.height);
    printElapsed("write laplacian", start, clockTicks());
    if (hooks.onLaplacian) hooks.onLaplacian(l, gaussian, dims.width, dims.height);
    std::swap(gaussian, next);
    dims = levelSize(dims.width, dims.height, 1);
  }
  if (spare != nullptr) trackedFree(spare);
}

std::string laplacianLevelName(const std::string& imageName, int level) {
  return makeTempName(imageName, "l", level);
}

void writeLaplacianLevel(const std::string& path, const WorkPixel* pixels, int width,
                         int height) {
  writeTemporaryTiffImage(path, pixels, width, height, LAYOUT_WORK, LAYOUT_WORK, 1, 0, 0);
}

void readLaplacianLevel(const std::string& path, WorkPixel* pixels, int width, int height) {
  TIFF* handle = openTrackedTiff(path, "r");
  const Region stored = readRegion(handle);
  if (stored.width != width || stored.height != height ||
      tiffPixelBytes(handle) != LAYOUT_WORK) {
    closeTrackedTiff(handle);
    fatalError("Unexpected size or layout of pyramid level " + path);
  }
  for (int y = 0; y < height; ++y) {
    WorkPixel* row = pixels + static_cast<size_t>(y) * width;
    readScanlineOrExit(handle, row, static_cast<uint32_t>(y));
    offsetSigned(row, width, 1, row, -1);
  }
  closeTrackedTiff(handle);
}

void collapsePyramid(WorkPixel* const* levels, int count, int width, int height) {
  for (int l = count - 2; l >= 0; --l) {
    const LevelDims dims = levelSize(width, height, l);
    expandLevel(levels[l + 1], dims.width, dims.height, levels[l], PIXELS_ADD);
  }
}
