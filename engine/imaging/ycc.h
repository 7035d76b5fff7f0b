// The YCC working colour space: r holds Cr + 8192, g holds Y, b Cb + 8192.
#pragma once

#include "engine/imaging/pixel.h"

void rgbToYcc(WorkPixel* pixels, int width, int height);
void yccToRgb(WorkPixel* pixels, int width, int height);
