// An image's Laplacian pyramid: built level by level with its levels
// stored as temporary TIFF files, and collapsed back into an image.
#pragma once

#include <functional>
#include <string>

#include "engine/imaging/pixel.h"
#include "engine/imaging/pyramid_filters.h"
#include "engine/io/tiff_io.h"

// How pyramids are filtered (wrap360 joins the left and right edges) and
// their level files written.
struct PyramidSettings {
  bool wrap360 = false;
  TiffWriteSettings files;
};

// Called by buildLaplacianPyramid for every level l = 0..levels-1.
struct PyramidLevelHooks {
  // The Gaussian level l, before it is turned into the Laplacian level
  // (progress mark, debug image, exposure estimate, exposure and
  // saturation maps).
  std::function<void(int level, const WorkPixel* gaussian, int width, int height)> onGaussian;
  // The Laplacian level l (contrast map). Its file is written meanwhile
  // in the background for large levels (at once for small ones); every
  // file is complete when buildLaplacianPyramid returns. At the top level
  // this is the Gaussian level itself.
  std::function<void(int level, const WorkPixel* laplacian, int width, int height)> onLaplacian;
  // When set, every Laplacian level is handed to it (before onLaplacian)
  // instead of being written to its file.
  std::function<void(int level, const WorkPixel* laplacian, int width, int height)> keepLevel;
};

// Builds the Laplacian pyramid of one image and writes every level l to
// laplacianLevelName(imageName, l) (or hands it to hooks.keepLevel). level0 (width x height, the canvas)
// holds the image on entry and is used as scratch space: on return its
// contents are undefined. Only one Gaussian level, its successor and
// the Laplacian level being written are in memory at any time. Prints the "reduce", "expand" and "write
// laplacian" timing lines.
void buildLaplacianPyramid(const std::string& imageName, WorkPixel* level0, int width,
                           int height, int levels, const PyramidLevelHooks& hooks,
                           const PyramidSettings& settings);

// One step of the above: next = reduce(gaussian), then gaussian becomes
// gaussian - expand(next) in place. next has levelSize(width, height, 1).
void laplacianStep(WorkPixel* gaussian, int width, int height, WorkPixel* next, bool wrap360);

// Temporary file of Laplacian level l of an image.
std::string laplacianLevelName(const std::string& imageName, int level);

// Stores a Laplacian level as a 16-bit RGBA TIFF with SIGNED_OFFSET added
// to the colour components (row by row, no copy of the level).
void writeLaplacianLevel(const std::string& path, const WorkPixel* pixels, int width,
                         int height, const TiffWriteSettings& settings);
// Reads a whole level written by writeLaplacianLevel back into pixels
// (width x height), removing the offset. A size mismatch is a fatal error.
void readLaplacianLevel(const std::string& path, WorkPixel* pixels, int width, int height);

// Collapses a combined Laplacian pyramid held in memory: levels[l] has
// levelSize(width, height, l); from the top down each level becomes
// levels[l] + expand(levels[l + 1]) in place, so levels[0] ends up as the
// image.
void collapsePyramid(WorkPixel* const* levels, int count, int width, int height, bool wrap360);
