// Reading an 8-bit greyscale TIFF (one sample a pixel), such as the mask
// of where the engine found moving objects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> values;  // row by row, width × height
  uint8_t at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// The picture of path, or nothing when it is missing, unreadable, truncated
// or not 8-bit greyscale. Prints nothing.
std::optional<GreyImage> readGreyTiff(const std::string& path);
