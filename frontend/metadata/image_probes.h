// Pixel size of JPEG, TIFF and BMP files without decoding them.
#pragma once

#include <cstdint>
#include <string>

namespace JPEGUtils {
bool isJPEG(const std::string& path);
// True when a baseline frame header (0xFFC0) was found.
bool getJPEGDimensions(const std::string& path, int32_t& width, int32_t& height);
}  // namespace JPEGUtils

namespace TIFFFunctions {
bool isTIFF(const std::string& path);
}  // namespace TIFFFunctions

namespace bmpUtils {
bool isBMP(const std::string& path);
// Width and height as stored (a top-down BMP reports a negative height).
bool getBMPDimensions(const std::string& path, int32_t& width, int32_t& height);
}  // namespace bmpUtils

// Size of a JPEG, TIFF or BMP file, and a TIFF's placement offsets.
bool getImageDimensionsEx(const std::string& aFileName, int32_t& width, int32_t& height,
                          int32_t& xOffset, int32_t& yOffset);
