/*
 * Makes a fixed copy of one input frame: reads its size, layout and pixels, converts the colours
 * when asked, turns the pixels upright and writes them out as an uncompressed TIFF. A failed
 * colour conversion does not stop the copy; it is only reported through the return value.
 */
#include "engine/io/normalised_frame.h"

#include <utility>
#include <vector>

#include "engine/imaging/orientation.h"
#include "engine/io/image_format.h"
#include "engine/io/tiff_io.h"

bool writeNormalisedCopy(const std::string& input, const std::string& copyPath,
                         const FrameNormalisation& change) {
  Region region;
  int pixelBytes = 0;
  int bits = 0;
  getImageInfo(input, region, pixelBytes, bits, RawSettings{});
  // The pixel count and the layout size give the buffer's size, so readImage has room for the
  // input's own depth.
  const size_t count = static_cast<size_t>(region.width) * static_cast<size_t>(region.height);
  std::vector<uint8_t> pixels(count * static_cast<size_t>(pixelBytes));
  readImage(input, pixels.data());

  bool converted = true;
  if (change.convert)
    converted = convertColours(pixels.data(), count, pixelBytes, change.from, change.to);
  if (change.orientation != 1) {
    pixels = turnUpright(pixels.data(), region.width, region.height, pixelBytes, change.orientation);
    // For orientations that swap sides, width and height trade places so the written size matches
    // the turned pixels.
    if (orientationSwapsSides(change.orientation)) std::swap(region.width, region.height);
    region.x = 0;
    region.y = 0;
  }
  TiffWriteSettings settings;
  settings.compression = TIFF_COMPRESSION_NONE;
  writeTiffImage(copyPath, pixels.data(), region.width, region.height, pixelBytes, pixelBytes, 0, 0,
                 0, &region, settings);
  // A failed colour conversion still leaves a written copy; only the caller learns of it.
  return converted;
}
