// Arithmetic on canvas regions.
#pragma once

#include "engine/imaging/pixel.h"

void regionCopy(Region& dst, const Region& src);
void regionScale(Region& region, float factor);
// 1 when the image's area is larger, -1 when it is smaller; equal areas give 0 at the same origin,
// else 2.
int regionCompare(const Region& image, const Region& canvas);
void regionPrint(const Region& region, const char* label);
