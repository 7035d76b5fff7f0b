// Reading a whole TIFF image into a caller's buffer, after checking that
// its layout is one the engine understands.
#include <cstdio>
#include <string>

#include "engine/base/fatal_error.h"
#include "engine/io/tiff_io.h"

namespace {

// Closes the handle before ending the run, so a caller must not close it again after a reject;
// being [[noreturn]], nothing after the call runs.
[[noreturn]] void reject(TIFF* handle, const std::string& path, const std::string& reason) {
  closeTrackedTiff(handle);
  fatalError("Unsupported TIFF file " + path + ": " + reason);
}

}  // namespace

int checkTiffLayout(TIFF* handle, const std::string& path) {
  if (TIFFIsTiled(handle)) reject(handle, path, "tiled files are not supported");
  uint16_t samples = 0, bits = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(handle, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(handle, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(handle, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(handle, TIFFTAG_SAMPLEFORMAT, &format);
  // Plain TIFFGetField: with no Photometric tag, photometric keeps its MinIsBlack start value, so
  // a one-sample file reads as grey.
  TIFFGetField(handle, TIFFTAG_PHOTOMETRIC, &photometric);
  if (samples != 1 && samples != 3 && samples != 4)
    reject(handle, path, std::to_string(samples) + " samples per pixel (1, 3 or 4 are supported)");
  if (bits != 8 && bits != 16)
    reject(handle, path, std::to_string(bits) + " bits per sample (8 or 16 are supported)");
  if (format != SAMPLEFORMAT_UINT) reject(handle, path, "samples are not unsigned integers");
  if (samples > 1 && planar != PLANARCONFIG_CONTIG)
    reject(handle, path, "separate colour planes are not supported");
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK;
  bool colour = photometric == PHOTOMETRIC_RGB;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(handle, TIFFTAG_COMPRESSION, &compression);
  if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG && samples == 3) {
    // JPEG-compressed YCbCr: let libtiff's JPEG codec deliver RGB rows.
    TIFFSetField(handle, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    colour = true;
  }
  // One sample must be grey; three or four must be RGB or the JPEG YCbCr case above, so a
  // four-sample CMYK file is rejected here.
  if (samples == 1 ? !grey : !colour)
    reject(handle, path, "photometric interpretation " + std::to_string(photometric) +
                             " with " + std::to_string(samples) + " samples is not supported");
  // E.g. 4 samples of 16 bits give 4 x 16 / 8 = 8 bytes per pixel.
  return bits * samples / 8;
}

void readTiffImage(const std::string& path, void* buffer, Region* region, int* pixelBytes) {
  TIFF* handle = openTrackedTiff(path, "r");
  Region place = readRegion(handle);
  // A layout that is rejected closes the handle and ends the run, so nothing reaches the caller's
  // pointers.
  int layout = checkTiffLayout(handle, path);
  const size_t rowBytes = static_cast<size_t>(place.width) * static_cast<size_t>(layout);
  // The buffer holds width x layout bytes per row; rows that libtiff sizes differently would
  // misalign or overrun it, so the file is refused before any row is read.
  if (TIFFScanlineSize64(handle) != static_cast<uint64_t>(rowBytes))
    reject(handle, path, "row size does not match its width");
  auto* rows = static_cast<uint8_t*>(buffer);
  for (int32_t y = 0; y < place.height; ++y)
    readScanlineOrFail(handle, rows + static_cast<size_t>(y) * rowBytes, static_cast<uint32_t>(y));
  closeTrackedTiff(handle);
  // The pointers are set only once every row has been read.
  if (region != nullptr) *region = place;
  if (pixelBytes != nullptr) *pixelBytes = layout;
}
