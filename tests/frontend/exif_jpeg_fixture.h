// A small JPEG file whose Exif data the image list shows: 752 x 500 pixels,
// 1/250 s, f/5.6, 50 mm, taken 2024:05:01 10:30:00.
#pragma once

#include <string>

#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

inline void writeExifJpeg(const std::string& path) {
  metafix::TiffBuilder exif(false);
  exif.addIfd({metafix::pointer(34665, 1)});
  exif.addIfd({metafix::rational(33434, 1, 250), metafix::rational(33437, 56, 10),
               metafix::rational(37386, 50, 1), metafix::ascii(36867, "2024:05:01 10:30:00")});
  exif.setNext(0, -1);
  testsupport::writeFile(path, metafix::jpegFile(metafix::exifApp1(exif.build()), 0xC0, 752, 500));
}
