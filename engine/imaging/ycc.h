// The YCC working colour space: r holds Cr + 8192, g holds Y, b Cb + 8192.
#pragma once

#include "engine/imaging/pixel.h"

// Both print their direction ("RGB -> YCC", "YCC -> RGB") when verbosity
// is not 0.
void rgbToYcc(WorkPixel* pixels, int width, int height, int verbosity);
void yccToRgb(WorkPixel* pixels, int width, int height, int verbosity);
