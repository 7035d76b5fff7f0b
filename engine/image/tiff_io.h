// TIFF file access: tracked handles, row transfer with exit on error,
// the canvas-offset convention (150 pixels per inch) and the debug log.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>

#include "engine/image/pixel.h"

TIFF* openTrackedTiff(const std::string& path, const char* mode);
void closeTrackedTiff(TIFF* handle);
void readScanlineOrExit(TIFF* handle, void* buffer, uint32_t row);
Region readRegion(TIFF* handle);
int tiffPixelBytes(TIFF* handle);
int tiffBitsPerSample(TIFF* handle);

// Writes a new TIFF of layout outBytes from pixels of layout inBytes.
// region == nullptr stores the canvas region of the run.
void writeTiffImage(const std::string& path, const void* pixels, int width, int height,
                    int inBytes, int outBytes, int offsetMode, int factor, int convMode,
                    const Region* region);
void writeRawImage(const std::string& path, const void* pixels, int width, int height,
                   int pixelBytes);
void writeWorkImage8(const std::string& path, const WorkPixel* pixels, int width, int height);
void writeWorkImage16(const std::string& path, const WorkPixel* pixels, int width, int height);

// Reads a whole TIFF into buffer (width x height x layout bytes); the
// region and layout are returned through the pointers when given.
void readTiffImage(const std::string& path, void* buffer, Region* region, int* pixelBytes);

void tiffDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
