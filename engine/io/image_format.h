// Input format detection: by name (JPEG / TIFF extension, everything else
// is camera raw) and by content (signature bytes), image information of
// any input kind, and reading TIFF or JPEG pixels.
#pragma once

#include <string>

#include "engine/imaging/pixel.h"
#include "engine/io/raw_input.h"

// True when the name contains ".jpg", ".jpeg", ".JPG" or ".JPEG" anywhere.
bool hasJpegExtension(const std::string& name);
// True when the name contains ".tif", ".tiff", ".TIF" or ".TIFF" anywhere.
bool hasTiffExtension(const std::string& name);
// True when the name has neither a JPEG nor a TIFF extension.
bool isRawName(const std::string& name);

// Signature tests; a file shorter than the signature ends the run.
bool isTiffFile(const std::string& path);
bool isJpegFile(const std::string& path);

// Size, placement, layout code and bits per sample of an input: raw by
// name first (size from the raw converter, reported as 8-bit RGB), then
// JPEG by content, then TIFF by content; anything else ends the run with
// "Unknown image file format". Raw files are probed with the converter of
// raw.
void getImageInfo(const std::string& path, Region& region, int& pixelBytes, int& bits,
                  const RawSettings& raw);

// Region, layout code and bits per sample straight from a TIFF file.
void getTiffInfo(const std::string& path, Region& region, int& pixelBytes, int& bits);

// Reads all pixels of a TIFF or JPEG file into buffer, which holds
// width x height x layout bytes as reported by getImageInfo.
void readImage(const std::string& path, void* buffer);

// Prints the formatted message (at most 1 KB) and a line end on standard
// output.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
