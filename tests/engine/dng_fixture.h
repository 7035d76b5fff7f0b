// A tiny camera raw file for tests: a 16-bit Bayer (RGGB) image written as
// DNG with libtiff, carrying the tags dcraw needs to identify and convert
// it, and shooting data (EXIF) that dcraw reports with -i -v.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dngfixture {

struct DngOptions {
  int width = 64;
  int height = 48;
  std::string make = "Orvane";
  std::string model = "Test Camera";
  float exposureTime = 1.0f / 200.0f;  // seconds
  float fNumber = 8.0f;
  float focalLength = 50.0f;  // mm
  uint16_t iso = 100;
  std::string dateTime = "2024:05:01 10:30:00";
  uint16_t orientation = 0;  // the TIFF orientation tag; 0: none written
};

// Writes the DNG; returns false when the file cannot be created. Pixel
// values form a smooth gradient so the converted image is not flat.
inline bool writeTestDng(const std::string& path, const DngOptions& options = {}) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) return false;
  const uint32_t width = static_cast<uint32_t>(options.width);
  const uint32_t height = static_cast<uint32_t>(options.height);
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tiff, TIFFTAG_MAKE, options.make.c_str());
  TIFFSetField(tiff, TIFFTAG_MODEL, options.model.c_str());
  uint16_t repeat[2] = {2, 2};
  TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  uint8_t pattern[4] = {0, 1, 1, 2};  // R G / G B
  TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
  uint8_t version[4] = {1, 4, 0, 0};
  TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
  TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, (options.make + " " + options.model).c_str());
  float colorMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
  float neutral[3] = {1, 1, 1};
  TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
  TIFFSetField(tiff, TIFFTAG_DATETIME, options.dateTime.c_str());
  if (options.orientation != 0) TIFFSetField(tiff, TIFFTAG_ORIENTATION, options.orientation);
  uint64_t exifOffset = 0;  // filled in once the EXIF directory is written
  TIFFSetField(tiff, TIFFTAG_EXIFIFD, exifOffset);
  std::vector<uint16_t> row(width);
  bool ok = true;
  for (uint32_t y = 0; y < height && ok; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      row[x] = static_cast<uint16_t>(2000 + (x * 40000) / width + (y * 20000) / height);
    ok = TIFFWriteScanline(tiff, row.data(), y, 0) >= 0;
  }
  // The shooting data live in an EXIF directory, where dcraw looks for them.
  ok = ok && TIFFWriteDirectory(tiff) && TIFFCreateEXIFDirectory(tiff) == 0;
  if (ok) {
    uint16_t iso[1] = {options.iso};
    TIFFSetField(tiff, EXIFTAG_ISOSPEEDRATINGS, 1, iso);
    TIFFSetField(tiff, EXIFTAG_EXPOSURETIME, static_cast<double>(options.exposureTime));
    TIFFSetField(tiff, EXIFTAG_FNUMBER, static_cast<double>(options.fNumber));
    TIFFSetField(tiff, EXIFTAG_FOCALLENGTH, static_cast<double>(options.focalLength));
    ok = TIFFWriteCustomDirectory(tiff, &exifOffset) && TIFFSetDirectory(tiff, 0);
  }
  if (ok) {
    TIFFSetField(tiff, TIFFTAG_EXIFIFD, exifOffset);
    ok = TIFFRewriteDirectory(tiff);
  }
  TIFFClose(tiff);
  return ok;
}

}  // namespace dngfixture
