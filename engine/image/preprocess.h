// Input preprocessing: one input file (TIFF, JPEG or raw) becomes pixels
// on the output canvas, shrunk for previews and cached across runs.
#pragma once

#include <string>

#include "engine/image/pixel.h"

// Fills buffer with the pixels of path in the file's own layout. With a
// canvas, buffer holds canvas width x height pixels and the image sits at
// its offset, everything else zero. rawExposure (whole stops) is handed to
// the raw converter; scale < 1 shrinks; useCache allows the preview cache
// ('<' printed on a hit, '>' when a cache file is written). placed, when
// given, receives the image's region (after shrinking) so that callers
// can tell covered canvas pixels from uncovered ones.
void preprocessImage(const std::string& path, void* buffer, const Region* canvas,
                     int rawExposure, float scale, bool useCache, Region* placed = nullptr);

// Nearest-neighbour shrink in place, sampling from the top-left. A
// destination larger than the source is a fatal error.
void resizeImage(void* pixels, int pixelBytes, int srcWidth, int srcHeight, int dstWidth,
                 int dstHeight);

// Moves a packed image of the given region to its place on the canvas, in
// place, zeroing every pixel it leaves. The canvas must contain the region.
void placeOnCanvas(void* pixels, int pixelBytes, const Region& region, const Region& canvas);
