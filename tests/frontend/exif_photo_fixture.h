// Real, decodable JPEG photographs with an Exif capture time, as a camera
// writes them: an APP1 segment with DateTimeOriginal before the image.
#pragma once

#include <jpeglib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/frontend/metadata_fixtures.h"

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
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (!date.empty()) {
    std::string app1 = exifWithDate(date);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                      static_cast<unsigned>(app1.size()));
  }
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < width; ++x) {
      int v = (x * 255 / (width > 1 ? width - 1 : 1) + brightness) / 2;
      row[static_cast<size_t>(x) * 3] = static_cast<JSAMPLE>(std::min(255, v));
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<JSAMPLE>(std::min(255, (v + y) / 2 + brightness / 4));
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<JSAMPLE>(std::min(255, brightness));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

}  // namespace photofix
