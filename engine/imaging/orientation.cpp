#include "engine/imaging/orientation.h"

#include <cstring>

bool orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

namespace {

struct Point {
  size_t x;
  size_t y;
};

// The stored pixel seen at (x, y) of the upright image; w and h are the
// stored image's sides.
Point storedPixel(int orientation, size_t x, size_t y, size_t w, size_t h) {
  switch (orientation) {
    case 2: return {w - 1 - x, y};          // mirrored left to right
    case 3: return {w - 1 - x, h - 1 - y};  // turned half round
    case 4: return {x, h - 1 - y};          // mirrored top to bottom
    case 5: return {y, x};                  // mirrored along the main diagonal
    case 6: return {y, h - 1 - x};          // to be turned a quarter clockwise
    case 7: return {w - 1 - y, h - 1 - x};  // mirrored along the other diagonal
    case 8: return {w - 1 - y, x};          // to be turned a quarter anticlockwise
    default: return {x, y};
  }
}

}  // namespace

std::vector<uint8_t> turnUpright(const uint8_t* pixels, int width, int height, int pixelBytes,
                                 int orientation) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t pb = static_cast<size_t>(pixelBytes);
  std::vector<uint8_t> upright(w * h * pb);
  const bool swapped = orientationSwapsSides(orientation);
  const size_t outWidth = swapped ? h : w;
  const size_t outHeight = swapped ? w : h;
  for (size_t y = 0; y < outHeight; ++y)
    for (size_t x = 0; x < outWidth; ++x) {
      const Point from = storedPixel(orientation, x, y, w, h);
      std::memcpy(&upright[(y * outWidth + x) * pb], pixels + (from.y * w + from.x) * pb, pb);
    }
  return upright;
}
