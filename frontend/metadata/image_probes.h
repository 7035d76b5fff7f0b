// Pixel size of JPEG, TIFF and BMP files without decoding them.
#pragma once

#include <cstdint>
#include <string>

bool looksLikeJpeg(const std::string& path);
// True when a baseline frame header (0xFFC0) was found.
bool jpegDimensions(const std::string& path, int32_t& width, int32_t& height);

bool looksLikeTiff(const std::string& path);

bool looksLikeBmp(const std::string& path);
// Width and height as stored (a top-down BMP reports a negative height).
bool bmpDimensions(const std::string& path, int32_t& width, int32_t& height);

// Size of a JPEG, TIFF or BMP file, and a TIFF's placement offsets.
bool imageDimensions(const std::string& path, int32_t& width, int32_t& height,
                     int32_t& xOffset, int32_t& yOffset);
