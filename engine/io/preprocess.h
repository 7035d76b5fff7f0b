// Input preprocessing: one input file (TIFF, JPEG or raw) becomes pixels
// on the output canvas, shrunk for previews and cached across runs.
#pragma once

#include <cstddef>
#include <string>

#include "engine/imaging/pixel.h"
#include "engine/io/raw_input.h"
#include "engine/io/tiff_io.h"

// How inputs are read: the raw conversion, the TIFF compression of the
// preview cache files written, and how much is printed.
struct PreprocessSettings {
  RawSettings raw;
  int compression = kDefaultTiffCompression;
  int verbosity = 0;
};

// What preprocessImage put into the buffer: the image's region (after
// shrinking, with its canvas offset), layout code and bits per sample.
// Callers use the region to tell covered canvas pixels from uncovered ones.
struct PreparedImage {
  Region region;
  int pixelBytes = 0;
  int bits = 0;
};

// Fills buffer (bufferBytes long) with the pixels of path in the file's own
// layout. With a canvas, buffer holds canvas width x height pixels of the
// widest layout and the image sits at its offset, everything else zero.
// rawExposure (whole stops) is handed to the raw converter; scale < 1
// shrinks; useCache allows the preview cache ('<' printed on a hit, '>'
// when a cache file is written). An image that would not fit the buffer
// ends the run.
void preprocessImage(const std::string& path, void* buffer, size_t bufferBytes,
                     const Region* canvas, int rawExposure, float scale, bool useCache,
                     const PreprocessSettings& settings, PreparedImage* result = nullptr);

// Nearest-neighbour shrink in place, sampling from the top-left. A
// destination larger than the source is a fatal error.
void resizeImage(void* pixels, int pixelBytes, int srcWidth, int srcHeight, int dstWidth,
                 int dstHeight);

// Moves a packed image of the given region to its place on the canvas, in
// place, zeroing every pixel it leaves. The canvas must contain the region.
void placeOnCanvas(void* pixels, int pixelBytes, const Region& region, const Region& canvas);
