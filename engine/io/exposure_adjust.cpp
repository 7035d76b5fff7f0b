/*
 * Makes a copy of an input that looks brighter or darker by some stops. AdjustExposure probes the
 * input's size and bits, reads and optionally shrinks the pixels through preprocessImage, then
 * shifts them. Non-raw pixels go through a lookup table from exposureTable, applied by
 * applyExposureTable. Raw sources instead pass whole stops to preprocessImage and skip the table.
 * Preview copies (scale < 1) are cache files keyed by an identity string and reused while current;
 * full-size copies are always written as plain TIFF.
 */
#include "engine/base/console.h"
#include "engine/io/exposure_adjust.h"

#include <cmath>
#include <cstdio>

#include "engine/base/fatal_error.h"
#include "engine/base/tracked_alloc.h"
#include "engine/imaging/region.h"
#include "engine/io/image_format.h"
#include "engine/io/preprocess.h"
#include "engine/io/preview_cache.h"
#include "engine/io/tiff_io.h"

std::vector<uint16_t> exposureTable(int maxValue, float stops, float gamma) {
  // The table works out to v times 2^(stops/gamma): with maxValue 255, stops 1 and gamma 2.2,
  // v=128 gives 175.4, stored as 175, while v=200 gives 274 and is clamped to 255.
  const double m = std::pow(2.0, static_cast<double>(stops));
  const double g = gamma;
  const double top = maxValue;
  std::vector<uint16_t> table(static_cast<size_t>(maxValue) + 1);
  for (int v = 0; v <= maxValue; ++v) {
    const double value = top * std::pow(m * std::pow(v / top, g), 1.0 / g);
    // Written so that NaN and infinities (a gamma of 0 before validation)
    // land on the limits instead of an undefined conversion.
    uint16_t entry = 0;
    if (value >= top) entry = static_cast<uint16_t>(maxValue);
    else if (value > 0) entry = static_cast<uint16_t>(value);
    table[static_cast<size_t>(v)] = entry;
  }
  return table;
}

// The table must span the sample range (256 entries for bytes, 65536 for uint16), since samples
// index it unchecked; skipAlpha assumes four interleaved samples per pixel.
void applyExposureTable(void* samples, size_t sampleCount, int bytesPerSample, bool skipAlpha,
                        const std::vector<uint16_t>& table) {
  for (size_t i = 0; i < sampleCount; ++i) {
    if (skipAlpha && i % 4 == 3) continue;
    if (bytesPerSample == 1) {
      auto* s = static_cast<uint8_t*>(samples);
      s[i] = static_cast<uint8_t>(table[s[i]]);
    } else {
      auto* s = static_cast<uint16_t*>(samples);
      s[i] = table[s[i]];
    }
  }
}

int AdjustExposure(const std::string& sourcePath, const std::string& outputPath, float stops,
                   float scale, const ExposureAdjustSettings& settings) {
  // A scaled copy is a preview cache file, kept for later previews of the
  // same input with the same shift, gamma and raw conversion.
  char shift[64];
  // %.9g prints the floats in full, so stops 1 and gamma 2.2 give "stops=1 gamma=2.20000005 raw=".
  // The raw options are appended even for non-raw sources.
  std::snprintf(shift, sizeof shift, "stops=%.9g gamma=%.9g raw=", stops, settings.gamma);
  const std::string identity = cacheSourceIdentity(sourcePath, shift + settings.input.raw.options);
  // Only preview copies are looked up; a full-size copy is rewritten on every call.
  if (scale < 1.0f && cacheIsCurrent(outputPath, identity)) {
    consolePrintf("Adjusted exposure file (%s) already exists\n", outputPath.c_str());
    return 0;
  }
  PreparedImage probe;
  getImageInfo(sourcePath, probe.region, probe.pixelBytes, probe.bits, settings.input.raw);
  // Raw inputs always probe as 8-bit, so this only refuses JPEG or TIFF layouts.
  if (probe.bits != 8 && probe.bits != 16) fatalError("Unsupported bits per sample in " + sourcePath);
  const bool raw = isRawName(sourcePath);
  // Scaled before the buffer is sized, so the buffer matches the shrunk image.
  if (scale < 1.0f) regionScale(probe.region, scale);

  // A raw conversion may come out larger in layout than the probe says
  // (16-bit converter options), so its buffer has room for the widest one.
  const int roomLayout = raw ? LAYOUT_RGBA16 : probe.pixelBytes;
  // For a 6000x4000 raw this reserves 24M pixels times 8 bytes, 192 MB.
  const size_t bytes = static_cast<size_t>(probe.region.width) *
                       static_cast<size_t>(probe.region.height) * static_cast<size_t>(roomLayout);
  void* pixels = trackedAlloc(bytes);
  PreparedImage image;
  // The cast truncates toward zero: stops -1.5 reaches a raw decode as -1.
  preprocessImage(sourcePath, pixels, bytes, nullptr, raw ? static_cast<int>(stops) : 0, scale,
                  false, settings.input, &image);
  if (!raw) {
    // Sample counts come from what preprocessImage produced, not from the probe; 16-bit RGBA (8
    // bytes) gives 4 samples, so alpha is left untouched.
    const int bytesPerSample = image.bits / 8;
    const int samplesPerPixel = image.pixelBytes / bytesPerSample;
    const int maxValue = bytesPerSample == 1 ? 255 : 65535;
    const size_t sampleCount = static_cast<size_t>(image.region.width) *
                               static_cast<size_t>(image.region.height) *
                               static_cast<size_t>(samplesPerPixel);
    applyExposureTable(pixels, sampleCount, bytesPerSample, samplesPerPixel == 4,
                       exposureTable(maxValue, stops, settings.gamma));
  }
  consolePrintf("AdjustExposure: Writing file: %s\n", outputPath.c_str());
  if (scale < 1.0f) {
    writeCacheFile(outputPath, pixels, image.pixelBytes, image.region, identity,
                   settings.input.compression);
  } else {
    TiffWriteSettings copyWrite;
    copyWrite.compression = settings.input.compression;
    writeTiffImage(outputPath, pixels, image.region.width, image.region.height, image.pixelBytes,
                   image.pixelBytes, 0, 0, 0, &image.region, copyWrite);
  }
  trackedFree(pixels);
  // Failures end the run through fatalError, so 0 is the only return.
  return 0;
}
