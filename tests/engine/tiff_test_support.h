// Helpers of the TIFF tests: a reader of the first directory of a
// little-endian TIFF file as it is stored, and a writer of "foreign"
// files made with libtiff directly.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tifftest {

struct IfdEntry {
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;  // the value itself, or the offset of the values
};

// Tags of the first directory, as written in the file (libtiff fills in
// defaults for missing tags when reading, so it cannot tell).
inline std::map<uint16_t, IfdEntry> readFirstDirectory(const std::string& path) {
  const std::string bytes = testsupport::readFile(path);
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  std::map<uint16_t, IfdEntry> entries;
  if (bytes.size() < 8 || bytes.compare(0, 2, "II") != 0) return entries;
  const size_t ifd = u32(4);
  const uint16_t count = u16(ifd);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = ifd + 2 + 12 * size_t{i};
    entries[u16(at)] = IfdEntry{u16(at + 2), u32(at + 4), u32(at + 8)};
  }
  return entries;
}

inline std::vector<uint16_t> tagNumbers(const std::map<uint16_t, IfdEntry>& entries) {
  std::vector<uint16_t> tags;
  for (const auto& [tag, entry] : entries) tags.push_back(tag);
  return tags;
}

// Writes a file with libtiff directly: the fields are set by setFields,
// then every row of data (already in the file's sample layout) is written.
inline void writeForeignTiff(const std::string& path, const char* mode, uint32_t width,
                             uint32_t height, uint16_t bits, uint16_t samples,
                             const std::vector<uint8_t>& data,
                             const std::function<void(TIFF*)>& setFields) {
  TIFF* tif = TIFFOpen(path.c_str(), mode);
  if (tif == nullptr) throw std::runtime_error("cannot create " + path);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
  setFields(tif);
  if (TIFFIsTiled(tif)) {
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
    for (uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t)
      TIFFWriteEncodedTile(tif, t, tile.data(), static_cast<tmsize_t>(tile.size()));
  } else {
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
    const uint16_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const size_t row = static_cast<size_t>(TIFFScanlineSize(tif));
    std::vector<uint8_t> buffer(row);
    for (uint16_t plane = 0; plane < planes; ++plane)
      for (uint32_t y = 0; y < height; ++y) {
        const size_t at = (size_t{plane} * height + y) * row;
        if (at + row <= data.size()) std::memcpy(buffer.data(), data.data() + at, row);
        if (TIFFWriteScanline(tif, buffer.data(), y, plane) < 0) throw std::runtime_error("write");
      }
  }
  TIFFClose(tif);
}

}  // namespace tifftest
