// Reading a TIFF of any common kind (8 or 16 bits, grey or colour, with or
// without alpha) as 8-bit RGBA, upright: the window program's image reader
// does not read TIFF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row by row from the top, bytes R, G, B, A a pixel
};

// The first picture of path, or nothing when it is missing, unreadable or
// larger than any photograph. Prints nothing.
std::optional<RgbaImage> readRgbaTiff(const std::string& path);
