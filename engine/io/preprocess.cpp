#include "engine/base/console.h"
#include "engine/io/preprocess.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/base/fatal_error.h"
#include "engine/base/run_temp_files.h"
#include "engine/base/temp_files.h"
#include "engine/base/tracked_alloc.h"
#include "engine/imaging/region.h"
#include "engine/io/image_format.h"
#include "engine/io/preview_cache.h"
#include "engine/io/raw_input.h"
#include "engine/io/tiff_io.h"

namespace {

size_t imageBytes(const Region& region, int pixelBytes) {
  return static_cast<size_t>(region.width) * static_cast<size_t>(region.height) *
         static_cast<size_t>(pixelBytes);
}

// The settings besides the input that shape a cached image: the raw
// converter's options for a raw input.
std::string cacheSettings(bool raw, const RawSettings& settings) {
  if (!raw) return std::string();
  // The two decoders' images differ a little: neither takes the other's
  // cache files.
  return "raw=" + settings.options + (usesBuiltinRawDecoder(settings) ? " builtin" : "");
}

// A cache file is only trusted when it was made from the input as it is
// now and has the size and layout that shrinking the input would give;
// otherwise it is out of date (the input was replaced) and is made again.
bool cacheMatches(const std::string& cacheName, const PreparedImage& expected,
                  const RawSettings& raw) {
  PreparedImage cached;
  getImageInfo(cacheName, cached.region, cached.pixelBytes, cached.bits, raw);
  return cached.region.width == expected.region.width &&
         cached.region.height == expected.region.height &&
         cached.pixelBytes == expected.pixelBytes;
}

// Decodes a raw file into a buffer of the decoded image's own size and
// layout (half-size and 16-bit conversions differ from the probe): in
// memory with the built-in decoder, else through a temporary TIFF written
// by the outside converter.
void* readRawImage(const std::string& path, int rawExposure, const PreprocessSettings& settings,
                   PreparedImage& image, float& scale) {
  if (usesBuiltinRawDecoder(settings.raw)) {
    const Region probed = image.region;
    void* pixels = decodeRawInMemory(path, static_cast<float>(rawExposure), settings.raw,
                                     image.region, image.pixelBytes, image.bits);
    image.region.x = probed.x;
    image.region.y = probed.y;
    if (rawOptionsHalfSize(settings.raw.options)) {
      if (settings.verbosity != 0) regionPrint(image.region, "Image decoded from RAW");
      scale *= 2;
    }
    return pixels;
  }
  const std::string rawTiff = makeTempName(path, "raw", 0);
  registerTempFile(rawTiff);
  convertRaw(path, rawTiff, static_cast<float>(rawExposure), settings.raw);
  const Region probed = image.region;
  getTiffInfo(rawTiff, image.region, image.pixelBytes, image.bits);
  image.region.x = probed.x;
  image.region.y = probed.y;
  if (rawOptionsHalfSize(settings.raw.options)) {
    if (settings.verbosity != 0) regionPrint(image.region, "TIFF generated from DCRaw");
    scale *= 2;
  }
  void* pixels = trackedAlloc(imageBytes(image.region, image.pixelBytes));
  readTiffImage(rawTiff, pixels, nullptr, nullptr);
  deleteTempFile(rawTiff);
  return pixels;
}

}  // namespace

void placeOnCanvas(void* pixels, int pixelBytes, const Region& region, const Region& canvas) {
  const long dx = static_cast<long>(region.x) - canvas.x;
  const long dy = static_cast<long>(region.y) - canvas.y;
  if (dx < 0 || dy < 0) fatalError("Image region lies outside the output canvas");
  auto* bytes = static_cast<uint8_t*>(pixels);
  const size_t pb = static_cast<size_t>(pixelBytes);
  // Rounding of scaled regions can make an image stick out of the canvas
  // by a pixel: that part is dropped rather than written past the buffer.
  const long visibleWidth = std::max(0L, std::min<long>(region.width, canvas.width - dx));
  const long visibleRows = std::max(0L, std::min<long>(region.height, canvas.height - dy));
  if (visibleWidth < region.width) {
    for (long y = 0; y < visibleRows; ++y)
      std::memmove(bytes + static_cast<size_t>(y * visibleWidth) * pb,
                   bytes + static_cast<size_t>(y * region.width) * pb,
                   static_cast<size_t>(visibleWidth) * pb);
  }
  // Every destination lies at or after its source, so moving rows from the
  // last to the first never overwrites a row that is still to be moved.
  const size_t canvasRow = static_cast<size_t>(canvas.width) * pb;
  const size_t rowBytes = static_cast<size_t>(visibleWidth) * pb;
  for (long y = visibleRows - 1; y >= 0; --y) {
    uint8_t* dst = bytes + static_cast<size_t>(dy + y) * canvasRow + static_cast<size_t>(dx) * pb;
    const uint8_t* src = bytes + static_cast<size_t>(y) * rowBytes;
    if (dst != src) std::memmove(dst, src, rowBytes);
  }
  // Everything outside the placed rectangle becomes zero (transparent).
  for (long y = 0; y < canvas.height; ++y) {
    uint8_t* row = bytes + static_cast<size_t>(y) * canvasRow;
    if (y < dy || y >= dy + visibleRows) {
      std::memset(row, 0, canvasRow);
      continue;
    }
    std::memset(row, 0, static_cast<size_t>(dx) * pb);
    const size_t right = static_cast<size_t>(dx) * pb + rowBytes;
    std::memset(row + right, 0, canvasRow - right);
  }
}

void resizeImage(void* pixels, int pixelBytes, int srcWidth, int srcHeight, int dstWidth,
                 int dstHeight) {
  const float rx = static_cast<float>(srcWidth) / static_cast<float>(dstWidth);
  const float ry = static_cast<float>(srcHeight) / static_cast<float>(dstHeight);
  if (dstWidth <= 0 || dstHeight <= 0 || rx < 1 || ry < 1) fatalError("resizeImage Error!");
  auto* bytes = static_cast<uint8_t*>(pixels);
  const size_t pb = static_cast<size_t>(pixelBytes);
  for (int i = 0; i < dstHeight; ++i) {
    const size_t sy = static_cast<size_t>(ry * static_cast<float>(i));
    for (int j = 0; j < dstWidth; ++j) {
      const size_t sx = static_cast<size_t>(rx * static_cast<float>(j));
      const size_t from = (sy * static_cast<size_t>(srcWidth) + sx) * pb;
      const size_t to = (static_cast<size_t>(i) * static_cast<size_t>(dstWidth) + j) * pb;
      if (from != to) std::memmove(bytes + to, bytes + from, pb);
    }
  }
}

void preprocessImage(const std::string& path, void* buffer, size_t bufferBytes,
                     const Region* canvas, int rawExposure, float scale, bool useCache,
                     const PreprocessSettings& settings, PreparedImage* result) {
  const bool raw = isRawName(path);
  const std::string cacheName = makeCacheName(path, scale, raw ? static_cast<float>(rawExposure) : 0.0f);
  PreparedImage image;
  getImageInfo(path, image.region, image.pixelBytes, image.bits, settings.raw);

  const std::string identity = cacheSourceIdentity(path, cacheSettings(raw, settings.raw));
  // Checked and read as one file: another run may rename a new cache file
  // over the name at any moment.
  const bool cacheWanted = useCache && scale < 1.0f;
  std::optional<PinnedCacheFile> cache;
  if (cacheWanted) cache.emplace(cacheName);
  bool cacheHit = cacheWanted && cacheIsCurrent(cache->name(), identity);
  // The size of a raw conversion is only known after converting.
  if (cacheHit && !raw) {
    PreparedImage expected = image;
    regionScale(expected.region, scale);
    cacheHit = cacheMatches(cache->name(), expected, settings.raw);
  }

  if (cacheHit) {
    getImageInfo(cache->name(), image.region, image.pixelBytes, image.bits, settings.raw);
    consolePutchar('<');
    if (imageBytes(image.region, image.pixelBytes) > bufferBytes)
      fatalError("Cached image " + cacheName + " does not fit the image buffer");
    readImage(cache->name(), buffer);
  } else {
    void* work = nullptr;
    if (raw) {
      work = readRawImage(path, rawExposure, settings, image, scale);
    } else {
      work = scale < 1.0f ? trackedAlloc(imageBytes(image.region, image.pixelBytes)) : buffer;
      if (work == buffer && imageBytes(image.region, image.pixelBytes) > bufferBytes)
        fatalError("Image " + path + " does not fit the image buffer");
      readImage(path, work);
    }
    if (scale < 1.0f) {
      Region scaled = image.region;
      regionScale(scaled, scale);
      resizeImage(work, image.pixelBytes, image.region.width, image.region.height, scaled.width,
                  scaled.height);
      if (useCache) {
        consolePutchar('>');
        writeCacheFile(cacheName, work, image.pixelBytes, scaled, identity, settings.compression);
      }
      image.region = scaled;
    }
    if (work != buffer) {
      const size_t bytes = imageBytes(image.region, image.pixelBytes);
      if (bytes > bufferBytes) fatalError("Image " + path + " does not fit the image buffer");
      std::memcpy(buffer, work, bytes);
      trackedFree(work);
    }
  }

  if (canvas != nullptr && regionCompare(image.region, *canvas) != 0)
    placeOnCanvas(buffer, image.pixelBytes, image.region, *canvas);
  if (result != nullptr) *result = image;
}
