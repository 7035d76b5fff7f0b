// Real, decodable JPEG photographs with an Exif capture time, as a camera
// writes them: an APP1 segment with DateTimeOriginal before the image.
#pragma once

#include <algorithm>
#include <string>

#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/jpeg_writer.h"

namespace photofix {

// The Exif block (after "Exif\0\0") holding DateTimeOriginal = date.
inline std::string exifWithDate(const std::string& date) {
  metafix::TiffBuilder exif(true);
  exif.addIfd({metafix::pointer(34665, 1)});
  exif.addIfd({metafix::ascii(36867, date)});
  exif.setNext(0, -1);
  return std::string("Exif\0\0", 6) + exif.build();
}

// An RGB JPEG of width x height whose content depends on brightness (an
// exposure bracket: darker and lighter frames); date empty: no Exif data.
inline bool writePhoto(const std::string& path, int width, int height, int brightness,
                       const std::string& date) {
  const auto sample = [&](int x, int y, int c) {
    const int v = (x * 255 / (width > 1 ? width - 1 : 1) + brightness) / 2;
    const int value = c == 0 ? v : c == 1 ? (v + y) / 2 + brightness / 4 : brightness;
    return static_cast<JSAMPLE>(std::min(255, value));
  };
  return testjpeg::writeJpeg(path, width, height, 3, sample, 90,
                             date.empty() ? std::string() : exifWithDate(date));
}

}  // namespace photofix
