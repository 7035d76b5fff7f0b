// What kind of file an input is, its size and layout, and reading its
// pixels. Names decide raw versus not-raw; the content decides JPEG versus
// TIFF, so a TIFF named ".jpg" is still read as TIFF.
#include "engine/base/console.h"
#include "engine/io/image_format.h"

#include <cstdarg>
#include <cstdio>

#include "engine/base/fatal_error.h"
#include "engine/base/file_utils.h"
#include "engine/io/jpeg_io.h"
#include "engine/io/raw_input.h"
#include "engine/io/tiff_io.h"

namespace {

// A plain substring search, so "shot.jpg.cr2" counts as JPEG, and so does a path through a folder
// named "x.tif".
bool containsAny(const std::string& name, std::initializer_list<const char*> parts) {
  for (const char* part : parts)
    if (name.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

bool hasJpegExtension(const std::string& name) {
  return containsAny(name, {".jpg", ".jpeg", ".JPG", ".JPEG"});
}

bool hasTiffExtension(const std::string& name) {
  return containsAny(name, {".tif", ".tiff", ".TIF", ".TIFF"});
}

// Any other name, ".png" included, is taken for camera raw.
bool isRawName(const std::string& name) {
  return !hasJpegExtension(name) && !hasTiffExtension(name);
}

// The two TIFF byte-order headers: "II" little-endian or "MM" big-endian, each followed by 42 in
// that order.
bool isTiffFile(const std::string& path) {
  unsigned char b[4];
  readWholeFile(path, b, sizeof b);
  return (b[0] == 'I' && b[1] == 'I' && b[2] == 0x2A && b[3] == 0x00) ||
         (b[0] == 'M' && b[1] == 'M' && b[2] == 0x00 && b[3] == 0x2A);
}

bool isJpegFile(const std::string& path) {
  unsigned char b[2];
  readWholeFile(path, b, sizeof b);
  // The JPEG start-of-image marker.
  return b[0] == 0xFF && b[1] == 0xD8;
}

void getTiffInfo(const std::string& path, Region& region, int& pixelBytes, int& bits) {
  TIFF* tiff = openTrackedTiff(path, "r");
  region = readRegion(tiff);
  // A layout the engine cannot read ends the run here, before any work.
  pixelBytes = checkTiffLayout(tiff, path);
  bits = tiffBitsPerSample(tiff);
  closeTrackedTiff(tiff);
}

void getImageInfo(const std::string& path, Region& region, int& pixelBytes, int& bits,
                  const RawSettings& raw) {
  // Raw is decided by name before any content test. Its layout is always reported as 8-bit RGB
  // whatever the converter options, which is why callers such as AdjustExposure size raw buffers
  // larger.
  if (isRawName(path)) {
    Region probed;
    if (probeRawSize(path, probed, raw) != 0)
      fatalError("Cannot determine RAW file dimensions: " + path + "\n");
    region = Region{0, 0, probed.width, probed.height};
    pixelBytes = LAYOUT_RGB8;
    bits = 8;
    return;
  }
  if (isJpegFile(path)) {
    int width = 0, height = 0, components = 0, jpegBits = 0;
    if (probeJpeg(path, width, height, components, jpegBits) != 0)
      fatalError("Error reading input JPEG file\n");
    region = Region{0, 0, width, height};
    // At 8 bits per sample, the component count is also bytes per pixel.
    pixelBytes = components;
    bits = jpegBits;
    return;
  }
  if (isTiffFile(path)) {
    getTiffInfo(path, region, pixelBytes, bits);
    return;
  }
  fatalError("Unknown image file format\n");
}

// Content alone decides here; there is no raw branch, so raw files must be read elsewhere.
void readImage(const std::string& path, void* buffer) {
  if (isJpegFile(path)) {
    if (readJpeg(path, buffer) != 0) fatalError("Error reading input JPEG file data\n");
    return;
  }
  if (isTiffFile(path)) {
    readTiffImage(path, buffer, nullptr, nullptr);
    return;
  }
  fatalError("Unknown image file format\n");
}

void reportError(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  // Longer messages are cut at 1023 characters rather than overflowing.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  consolePrintf("%s\n", message);
  // Flushed at once so the line is out even if the run ends straight after.
  std::fflush(stdout);
}
