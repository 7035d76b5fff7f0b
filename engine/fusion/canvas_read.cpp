#include "engine/fusion/canvas_read.h"

#include <algorithm>

#include "engine/base/elapsed.h"
#include "engine/imaging/pixel_convert.h"
#include "engine/io/preprocess.h"

namespace {

// Canvas pixels outside the image's own region carry no data. Conversion of
// a layout without alpha marks every pixel covered, so the uncovered ones
// are cleared here; they stay transparent through the whole fusion.
// The region in canvas coordinates, limited to the canvas.
Region placeOnCanvas(const Region& canvas, const Region& region) {
  const long left = std::clamp<long>(static_cast<long>(region.x) - canvas.x, 0, canvas.width);
  const long top = std::clamp<long>(static_cast<long>(region.y) - canvas.y, 0, canvas.height);
  const long right = std::clamp<long>(left + region.width, left, canvas.width);
  const long bottom = std::clamp<long>(top + region.height, top, canvas.height);
  return {static_cast<int32_t>(left), static_cast<int32_t>(top),
          static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

void clearOutsideRegion(WorkPixel* pixels, const Region& canvas, const Region& place) {
  const long left = place.x, top = place.y;
  const long right = left + place.width, bottom = top + place.height;
  const WorkPixel empty{0, 0, 0, 0};
  for (long y = 0; y < canvas.height; ++y) {
    WorkPixel* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(canvas.width);
    if (y < top || y >= bottom) {
      std::fill(row, row + canvas.width, empty);
      continue;
    }
    std::fill(row, row + left, empty);
    std::fill(row + right, row + canvas.width, empty);
  }
}

}  // namespace

Region readOntoCanvas(const FusionSettings& settings, const ImageEntry& entry,
                    WorkPixel* canvasPixels) {
  const Region& canvas = settings.canvas;
  const size_t pixelCount = static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height);
  // No clearing first: preprocessImage fills the whole canvas in the
  // file's layout (zero outside the image) and the conversion widens it.
  const bool shrink = settings.previewMode && entry.scale == SCALE_FULL;
  const float scale = shrink ? settings.previewScale : 1.0f;
  long start = clockTicks();
  PreparedImage image;
  preprocessImage(entry.name, canvasPixels, pixelCount * sizeof(WorkPixel), &canvas, 0, scale,
                  shrink, settings.preprocess(), &image);
  printElapsed("Read image", start, clockTicks());

  const bool eightBit = image.bits == 8;
  convertPixels(canvasPixels, image.pixelBytes, canvas.width, canvas.height, canvasPixels,
                LAYOUT_WORK, eightBit ? 64 : 4, eightBit ? 1 : 2);
  const Region place = placeOnCanvas(canvas, image.region);
  clearOutsideRegion(canvasPixels, canvas, place);
  return place;
}
