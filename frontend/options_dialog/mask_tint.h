// A translucent colour laid over the areas of a picture that a mask marks,
// in proportion to the mask: white gets the full tint, black leaves the
// picture exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/metadata/grey_tiff.h"

// An 8-bit RGB picture that can be changed: 3 bytes a pixel, rows stride bytes apart.
struct RgbPixels {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;
};

struct TintColour {
  uint8_t red = 255, green = 0, blue = 0;
  int opacityPercent = 50;  // of a white mask pixel
};

// Tints picture where mask is above 0. False (and the picture untouched)
// when the two differ in size.
bool tintMasked(RgbPixels picture, const GreyImage& mask, const TintColour& tint = {});
