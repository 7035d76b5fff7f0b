/*
 * Opens a TIFF with libtiff while QuietTiff silences its messages. The file is accepted only as
 * 8-bit, single-sample, contiguous strip data within a pixel limit, and each scanline is then
 * copied into a GreyImage. Any failing row read discards the whole picture.
 */
#include "frontend/metadata/grey_tiff.h"

#include <tiffio.h>

#include "frontend/metadata/quiet_tiff.h"

namespace {

// Larger than any preview or photograph: a hostile header cannot make the
// window program allocate without bound.
constexpr uint64_t kMaxPixels = uint64_t{1} << 30;

bool isEightBitGrey(TIFF* tif, uint32_t& width, uint32_t& height) {
  // planar starts as contiguous, and TIFFGetFieldDefaulted supplies libtiff's defaults for missing
  // fields. Width, height and photometric must be present in the file.
  uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) != 1)
    return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1) return false;
  // A scanline of exactly width bytes keeps each TIFFReadScanline inside its own row of values.
  // The 2^30-pixel cap holds the buffer to 1 GiB.
  return bits == 8 && samples == 1 && photometric == PHOTOMETRIC_MINISBLACK && planar == PLANARCONFIG_CONTIG &&
         TIFFIsTiled(tif) == 0 && width > 0 && height > 0 &&
         static_cast<uint64_t>(width) * height <= kMaxPixels &&
         TIFFScanlineSize(tif) == static_cast<tmsize_t>(width);
}

}  // namespace

std::optional<GreyImage> readGreyTiff(const std::string& path) {
  QuietTiff quiet;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return std::nullopt;
  uint32_t width = 0, height = 0;
  std::optional<GreyImage> image;
  if (isEightBitGrey(tif, width, height)) {
    image.emplace();
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->values.resize(static_cast<size_t>(width) * height);
    // The loop stops at the first failed row, because image has become empty.
    for (uint32_t y = 0; y < height && image; ++y)
      if (TIFFReadScanline(tif, image->values.data() + static_cast<size_t>(y) * width, y) != 1) image.reset();
  }
  TIFFClose(tif);
  return image;
}
