// Small generated images for the preprocessing, driver and end-to-end
// tests: TIFF files with placement, JPEG files, and reading results back.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/imaging/pixel.h"
#include "engine/io/jpeg_io.h"
#include "engine/io/tiff_io.h"

namespace fixtures {

// Sample value of channel c (0..samples-1) at (x, y).
using SampleFn = std::function<int(int x, int y, int c)>;

// Interleaved samples of a width x height image with `samples` channels.
template <typename T>
std::vector<T> makeSamples(int width, int height, int samples, const SampleFn& fn) {
  std::vector<T> data(static_cast<size_t>(width) * height * samples);
  size_t i = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < samples; ++c) data[i++] = static_cast<T>(fn(x, y, c));
  return data;
}

// Writes a TIFF of the given layout code with the placement of region
// (region width/height must match).
inline void writeTiff(const std::string& path, const Region& region, int layout,
                      const SampleFn& fn) {
  const int bytesPerSample = (layout == 2 || layout == 6 || layout == 8) ? 2 : 1;
  const int samples = layout / bytesPerSample;
  if (bytesPerSample == 1) {
    auto data = makeSamples<uint8_t>(region.width, region.height, samples, fn);
    writeTiffImage(path, data.data(), region.width, region.height, layout, layout, 0, 0, 0,
                   &region, TiffWriteSettings{});
  } else {
    auto data = makeSamples<uint16_t>(region.width, region.height, samples, fn);
    writeTiffImage(path, data.data(), region.width, region.height, layout, layout, 0, 0, 0,
                   &region, TiffWriteSettings{});
  }
}

inline void writeJpegFile(const std::string& path, int width, int height, const SampleFn& fn,
                          int quality = 95) {
  auto data = makeSamples<uint8_t>(width, height, 3, fn);
  writeJpeg(path, data.data(), width, height, quality, 0);
}

// A TIFF read back with libtiff: size, samples, bits and the samples
// widened to int.
struct TiffImage {
  bool ok = false;
  int width = 0, height = 0, samples = 0, bits = 0;
  float xPosition = 0, yPosition = 0;
  std::vector<int> data;
  int at(int x, int y, int c) const {
    return data[(static_cast<size_t>(y) * width + x) * samples + c];
  }
};

inline TiffImage readTiff(const std::string& path) {
  TiffImage image;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return image;
  uint32_t w = 0, h = 0;
  uint16_t spp = 0, bps = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetField(tif, TIFFTAG_XPOSITION, &image.xPosition);
  TIFFGetField(tif, TIFFTAG_YPOSITION, &image.yPosition);
  image.width = static_cast<int>(w);
  image.height = static_cast<int>(h);
  image.samples = spp;
  image.bits = bps;
  std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
  image.data.reserve(static_cast<size_t>(w) * h * spp);
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFReadScanline(tif, row.data(), y) < 0) {
      TIFFClose(tif);
      return image;
    }
    for (size_t i = 0; i < static_cast<size_t>(w) * spp; ++i)
      image.data.push_back(bps == 16 ? reinterpret_cast<const uint16_t*>(row.data())[i] : row[i]);
  }
  TIFFClose(tif);
  image.ok = true;
  return image;
}

}  // namespace fixtures
