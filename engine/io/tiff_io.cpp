// Tracked TIFF handles, row reads that end the run on error, and the canvas
// offset stored in the position tags.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/base/console.h"
#include "engine/base/diagnostics.h"
#include "engine/base/fatal_error.h"
#include "engine/base/run_temp_files.h"
#include "engine/io/tiff_io.h"

namespace {
void ignoreTiffWarning(const char*, const char*, va_list) {}
}  // namespace

void silenceTiffWarnings() { TIFFSetWarningHandler(ignoreTiffWarning); }

TIFF* openTrackedTiff(const std::string& path, const char* mode) {
  const bool writing = mode != nullptr && mode[0] == 'w';
  const char* modeText = mode != nullptr ? mode : "r";
  tiffDebugLog(writing ? "Opening (w): %s" : "Opening (r): %s", path.c_str());
  // Reads go through read() into the engine's own buffers: a memory-mapped
  // level file would count whole toward the resident size of the run.
  std::optional<TempFileCreation> creation;
  if (writing) creation.emplace(path);
  TIFF* handle = TIFFOpen(path.c_str(), writing ? "w" : "rm");
  if (creation) creation->done();
  if (handle == nullptr) consolePrintf("Couldn't open TIFF file: %s", path.c_str());
  if (memoryTraceOn())
    consolePrintf("File|%s|open(%s)|%p\n", path.c_str(), modeText, static_cast<void*>(handle));
  if (handle == nullptr)
    fatalError(std::string("Cannot open TIFF file for ") + modeText + ": " + path);
  return handle;
}

void closeTrackedTiff(TIFF* handle) {
  if (memoryTraceOn())
    consolePrintf("File|%d|close|%p\n", nextTraceNumber(TRACE_CLOSE), static_cast<void*>(handle));
  TIFFClose(handle);
}

void readScanlineOrFail(TIFF* handle, void* buffer, uint32_t row) {
  if (TIFFReadScanline(handle, buffer, row, 0) < 0) {
    throw rowReadError(row);
  }
}

namespace {

// x = position (inches) x resolution (pixels per inch), rounded the
// engine's way; a missing tag counts as 0.
int32_t positionPixels(TIFF* handle, ttag_t positionTag, ttag_t resolutionTag) {
  float position = 0.0f;
  float resolution = 0.0f;
  if (TIFFGetField(handle, positionTag, &position) != 1) position = 0.0f;
  if (TIFFGetField(handle, resolutionTag, &resolution) != 1) resolution = 0.0f;
  float pixels = position * resolution + 0.49f;
  if (!std::isfinite(pixels) || pixels >= static_cast<float>(INT32_MAX) ||
      pixels <= static_cast<float>(INT32_MIN))
    fatalError("TIFF file has an impossible XPosition/YPosition");
  return static_cast<int32_t>(pixels);
}

int32_t dimension(TIFF* handle, ttag_t tag) {
  uint32_t value = 0;
  if (TIFFGetField(handle, tag, &value) != 1) return 0;
  if (value > static_cast<uint32_t>(INT32_MAX)) fatalError("TIFF file is too large");
  return static_cast<int32_t>(value);
}

}  // namespace

Region readRegion(TIFF* handle) {
  Region region;
  region.width = dimension(handle, TIFFTAG_IMAGEWIDTH);
  region.height = dimension(handle, TIFFTAG_IMAGELENGTH);
  region.x = positionPixels(handle, TIFFTAG_XPOSITION, TIFFTAG_XRESOLUTION);
  region.y = positionPixels(handle, TIFFTAG_YPOSITION, TIFFTAG_YRESOLUTION);
  return region;
}

int tiffBitsPerSample(TIFF* handle) {
  uint16_t bits = 0;
  TIFFGetFieldDefaulted(handle, TIFFTAG_BITSPERSAMPLE, &bits);
  return bits;
}

int tiffPixelBytes(TIFF* handle) {
  uint16_t samples = 0;
  TIFFGetFieldDefaulted(handle, TIFFTAG_SAMPLESPERPIXEL, &samples);
  return tiffBitsPerSample(handle) * samples / 8;
}
