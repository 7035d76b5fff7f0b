// TIFF file access: tracked handles, row transfer that fails loudly,
// the canvas-offset convention (150 pixels per inch) and the debug log.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>

#include "engine/imaging/pixel.h"

// Installs an empty libtiff warning handler (errors still print).
void silenceTiffWarnings();

TIFF* openTrackedTiff(const std::string& path, const char* mode);
void closeTrackedTiff(TIFF* handle);
// Throws rowReadError(row) when the row cannot be read.
void readScanlineOrFail(TIFF* handle, void* buffer, uint32_t row);
Region readRegion(TIFF* handle);
int tiffPixelBytes(TIFF* handle);
int tiffBitsPerSample(TIFF* handle);

// Writes a new TIFF of layout outBytes from pixels of layout inBytes.
// region == nullptr stores the canvas region of the run.
void writeTiffImage(const std::string& path, const void* pixels, int width, int height,
                    int inBytes, int outBytes, int offsetMode, int factor, int convMode,
                    const Region* region);
// writeTiffImage of pixels in their own layout, with description stored
// in the ImageDescription tag.
void writeDescribedTiffImage(const std::string& path, const void* pixels, int width, int height,
                             int pixelBytes, const Region& region,
                             const std::string& description);
// writeTiffImage for a file of the run that is deleted at its end (pyramid
// levels, weight maps): stored uncompressed, except with -d (debugFiles),
// which keeps such files and then uses the compression option. The canvas
// region of the run is stored.
void writeTemporaryTiffImage(const std::string& path, const void* pixels, int width, int height,
                             int inBytes, int outBytes, int offsetMode, int factor,
                             int convMode);
void writeRawImage(const std::string& path, const void* pixels, int width, int height,
                   int pixelBytes);
// Working pixels as 8- or 16-bit RGBA; temporary: through
// writeTemporaryTiffImage (a file the run deletes).
void writeWorkImage8(const std::string& path, const WorkPixel* pixels, int width, int height,
                     bool temporary = false);
void writeWorkImage16(const std::string& path, const WorkPixel* pixels, int width, int height,
                      bool temporary = false);

// Reads a whole TIFF into buffer (width x height x layout bytes); the
// region and layout are returned through the pointers when given.
// Files of other layouts (tiles, separate planes, 2 samples, depths other
// than 8 or 16 bits, palette or CMYK colour) end the run with a message.
void readTiffImage(const std::string& path, void* buffer, Region* region, int* pixelBytes);

// The layout code of an open file the engine can read whole, or a fatal
// error naming path and the reason when it cannot.
int checkTiffLayout(TIFF* handle, const std::string& path);

void tiffDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when TIFFCUT names a log file.
bool tiffDebugLogEnabled();
