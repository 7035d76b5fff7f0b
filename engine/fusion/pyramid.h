// Gaussian and Laplacian pyramids: level geometry, the 5 x 5 (1,5,8,5,1)
// normalised filter, reduce/expand between neighbouring levels, pixel
// arithmetic, building one image's Laplacian pyramid level by level with
// its levels stored as temporary TIFF files, and collapsing a pyramid.
//
// Filtering only looks at pixels whose alpha is not 0; every filtered
// value is (sum of weight x component) / (sum of weight) over those pixels,
// so borders and uncovered areas neither darken nor brighten the result.
// With gParams.wrap360 the left and right edges are joined (rows never
// wrap). Every pixel produced has alpha ALPHA_OPAQUE or 0.
#pragma once

#include <functional>
#include <string>

#include "engine/image/pixel.h"

// Width and height of one pyramid level.
struct LevelDims {
  int width = 0;
  int height = 0;
};

// Size of level n of a pyramid whose level 0 is width x height: each side
// halved n times, rounding up ((v + 1) / 2) at every step.
LevelDims levelSize(int width, int height, int n);

// Operations of combinePixels / expandLevel.
enum PixelOperation : int {
  PIXELS_ADD = 0,       // a + b, alpha opaque when both alphas are set
  PIXELS_SUBTRACT = 1,  // a - b, alpha opaque when both alphas are set
  PIXELS_COPY = 2,      // b, with b's alpha
};

// Writes the next coarser Gaussian level of src (width x height) into dst,
// of size ((width + 1) / 2) x ((height + 1) / 2). Components of src must
// not be negative. Uses gParams.wrap360.
void reduceLevel(const WorkPixel* src, int width, int height, WorkPixel* dst);

// Enlarges coarse (levelSize(fineWidth, fineHeight, 1)) to fineWidth x
// fineHeight and combines it row by row into fine: PIXELS_ADD gives
// fine + expanded, PIXELS_SUBTRACT fine - expanded, PIXELS_COPY the
// expanded image. Needs one extra row of memory. Uses gParams.wrap360.
void expandLevel(const WorkPixel* coarse, int fineWidth, int fineHeight, WorkPixel* fine,
                 int operation);

// The same two operations with the column wrap given explicitly.
void reduceLevelWrap(const WorkPixel* src, int width, int height, WorkPixel* dst, bool wrap360);
void expandLevelWrap(const WorkPixel* coarse, int fineWidth, int fineHeight, WorkPixel* fine,
                     int operation, bool wrap360);

// dst[i] = a[i] (operation) b[i] for count pixels, components limited to
// -32767..32767; dst may be a. An unknown operation is a fatal error.
void combinePixels(const WorkPixel* a, const WorkPixel* b, WorkPixel* dst, int count,
                   int operation);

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
};

// Builds the Laplacian pyramid of one image and writes every level l to
// laplacianLevelName(imageName, l). level0 (width x height, the canvas)
// holds the image on entry and is used as scratch space: on return its
// contents are undefined. Only one Gaussian level, its successor and
// the Laplacian level being written are in memory at any time. Prints the "reduce", "expand" and "write
// laplacian" timing lines.
void buildLaplacianPyramid(const std::string& imageName, WorkPixel* level0, int width,
                           int height, int levels, const PyramidLevelHooks& hooks);

// One step of the above: next = reduce(gaussian), then gaussian becomes
// gaussian - expand(next) in place. next has levelSize(width, height, 1).
void laplacianStep(WorkPixel* gaussian, int width, int height, WorkPixel* next);

// Temporary file of Laplacian level l of an image.
std::string laplacianLevelName(const std::string& imageName, int level);

// Stores a Laplacian level as a 16-bit RGBA TIFF with SIGNED_OFFSET added
// to the colour components (row by row, no copy of the level).
void writeLaplacianLevel(const std::string& path, const WorkPixel* pixels, int width,
                         int height);
// Reads a whole level written by writeLaplacianLevel back into pixels
// (width x height), removing the offset. A size mismatch is a fatal error.
void readLaplacianLevel(const std::string& path, WorkPixel* pixels, int width, int height);

// Collapses a combined Laplacian pyramid held in memory: levels[l] has
// levelSize(width, height, l); from the top down each level becomes
// levels[l] + expand(levels[l + 1]) in place, so levels[0] ends up as the
// image.
void collapsePyramid(WorkPixel* const* levels, int count, int width, int height);
