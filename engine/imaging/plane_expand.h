// Enlarging a one-channel map of non-negative values (a frame's weights)
// to the next finer pyramid level with the same normalised (1,5,8,5,1)
// filter expandLevel applies to every channel of a level, bit for bit:
// the value equals the r channel expandLevel gives for pixels {v, 0, 0,
// opaque}, and kNoValue takes the place of a pixel whose alpha is 0. One
// channel of 2 bytes instead of four is a quarter of the memory traffic.
#pragma once

#include <cstdint>

#include "engine/imaging/pyramid_filters.h"

// A pixel that carries no data: it counts in no window, and a fine pixel
// whose window holds no data gets it.
constexpr int16_t kNoValue = -1;

// Enlarges coarse (levelSize(fineWidth, fineHeight, 1)) into fine
// (fineWidth x fineHeight). Values are 0..32767 or kNoValue. wrap360 joins
// the left and right edges.
void expandPlane(const int16_t* coarse, int fineWidth, int fineHeight, int16_t* fine,
                 bool wrap360);

// Fine rows yBegin..yEnd-1 of the same enlargement into fine (which holds
// just those rows), from the coarse rows of span (coarse holds just
// those; at least coarseRowsFor(yBegin, yEnd, fineHeight), declared in
// pyramid_filters.h).
void expandPlaneRows(const int16_t* coarse, RowSpan span, int fineWidth, int fineHeight,
                     int16_t* fine, int yBegin, int yEnd, bool wrap360);
