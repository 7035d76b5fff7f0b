// Conversions between pixel layouts and small whole-image pixel operations.
#pragma once

#include <cstddef>

#include "engine/imaging/pixel.h"

// Converts width x height pixels from layout inBytes to layout outBytes.
// mode 0 forces factor 1, mode 2 divides by factor, other modes multiply.
// Works in place when src == dst (the buffer sized for the wider layout).
void convertPixels(const void* src, int inBytes, int width, int height, void* dst,
                   int outBytes, int factor, int mode);

void clampWorkImage(WorkPixel* pixels, size_t count);
// Sets alpha in dst to 65535 (all bits) wherever src alpha is non-zero.
void markAlphaFull(const WorkPixel* src, WorkPixel* dst, size_t count);
// direction 1 adds SIGNED_OFFSET to r, g, b; any other value subtracts it.
void offsetSigned(const WorkPixel* src, int width, int height, WorkPixel* dst, int direction);
