// Pyramid level geometry, the 5 x 5 (1,5,8,5,1) normalised filter that
// reduces and expands between neighbouring levels, and pixel arithmetic.
//
// Filtering only looks at pixels whose alpha is not 0; every filtered
// value is (sum of weight x component) / (sum of weight) over those pixels,
// so borders and uncovered areas neither darken nor brighten the result.
// With wrap360 the left and right edges are joined (rows never wrap).
// Every pixel produced has alpha ALPHA_OPAQUE or 0.
#pragma once

#include "engine/imaging/pixel.h"

// Width and height of one pyramid level.
struct LevelDims {
  int width = 0;
  int height = 0;
};

// Size of level n of a pyramid whose level 0 is width x height: each side
// halved n times, rounding up ((v + 1) / 2) at every step.
LevelDims levelSize(int width, int height, int n);

// The rows of the coarse level that fine rows yBegin..yEnd-1 (yBegin <
// yEnd) of an expansion read: the first and how many. The same holds for
// columns.
struct RowSpan {
  int first, count;
};
RowSpan coarseRowsFor(int yBegin, int yEnd, int fineHeight);

// Operations of combinePixels / expandLevel.
enum PixelOperation : int {
  PIXELS_ADD = 0,       // a + b, alpha opaque when both alphas are set
  PIXELS_SUBTRACT = 1,  // a - b, alpha opaque when both alphas are set
  PIXELS_COPY = 2,      // b, with b's alpha
};

// Writes the next coarser Gaussian level of src (width x height) into dst,
// of size ((width + 1) / 2) x ((height + 1) / 2). Components of src must
// not be negative. wrap360 joins the left and right edges.
void reduceLevel(const WorkPixel* src, int width, int height, WorkPixel* dst, bool wrap360);

// Enlarges coarse (levelSize(fineWidth, fineHeight, 1)) to fineWidth x
// fineHeight and combines it row by row into fine: PIXELS_ADD gives
// fine + expanded, PIXELS_SUBTRACT fine - expanded, PIXELS_COPY the
// expanded image. Needs one extra row of memory. wrap360 as above.
void expandLevel(const WorkPixel* coarse, int fineWidth, int fineHeight, WorkPixel* fine,
                 int operation, bool wrap360);

// Pixels xBegin..xEnd-1 of fine row y of the expansion expandLevel makes
// (its PIXELS_COPY result), into out[xBegin..xEnd). coarse holds the
// coarse rows from firstRow on, at least coarseRowsFor(y, y + 1,
// fineHeight); only the columns those pixels read (coarseRowsFor(xBegin,
// xEnd, fineWidth), all of them with wrap360) need hold data.
void expandRowSpan(const WorkPixel* coarse, int firstRow, int fineWidth, int fineHeight, int y,
                   bool wrap360, int xBegin, int xEnd, WorkPixel* out);

// dst[i] = a[i] (operation) b[i] for count pixels, components limited to
// -32767..32767; dst may be a. An unknown operation is a fatal error.
void combinePixels(const WorkPixel* a, const WorkPixel* b, WorkPixel* dst, int count,
                   int operation);

