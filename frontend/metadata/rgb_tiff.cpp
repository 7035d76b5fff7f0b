/*
 * Reads the first image of a TIFF as upright 8-bit RGBA while a QuietTiff object is alive. It
 * checks the width and height against a pixel cap before allocating anything, and lets libtiff
 * decode the whole image into packed 32-bit pixels oriented top-left. It then unpacks each pixel
 * into four bytes of an RgbaImage.
 */
#include "frontend/metadata/rgb_tiff.h"

#include <tiffio.h>

#include "frontend/metadata/quiet_tiff.h"

namespace {

// A hostile header cannot make the window program allocate without bound.
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;

}  // namespace

std::optional<RgbaImage> readRgbaTiff(const std::string& path) {
  QuietTiff quiet;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return std::nullopt;
  uint32_t width = 0, height = 0;
  std::optional<RgbaImage> image;
  // The product is taken in 64 bits so two large 32-bit dimensions cannot wrap round. A zero width
  // or height is refused before the raster is sized.
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1 &&
      width > 0 && height > 0 && static_cast<uint64_t>(width) * height <= kMaxPixels) {
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    // Only a complete decode fills image; on failure it stays empty and the caller gets
    // std::nullopt.
    if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) == 1) {
      image.emplace();
      image->width = static_cast<int>(width);
      image->height = static_cast<int>(height);
      image->rgba.reserve(raster.size() * 4);
      for (uint32_t p : raster)
        for (uint32_t byte : {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), TIFFGetA(p)})
          image->rgba.push_back(static_cast<uint8_t>(byte));
    }
  }
  // Reached on every path after a successful open.
  TIFFClose(tif);
  return image;
}
