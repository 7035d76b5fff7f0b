// JPEG files the engine itself never writes, for tests: greyscale and
// CMYK.
#pragma once

#include <string>

#include "tests/support/jpeg_writer.h"

namespace jpegfixture {

// A greyscale JPEG as a scanner could write it (one colour component).
inline bool writeGreyJpeg(const std::string& path, int width, int height) {
  return testjpeg::writeJpeg(
      path, width, height, 1,
      [](int x, int y, int) { return static_cast<JSAMPLE>((x * 4 + y) & 0xFF); }, 75);
}

// A CMYK JPEG as a print workflow writes it (four components).
inline bool writeCmykJpeg(const std::string& path, int width, int height) {
  return testjpeg::writeJpeg(
      path, width, height, 4,
      [](int x, int y, int c) { return static_cast<JSAMPLE>((x * 4 + y * 2 + c * 50) & 0xFF); }, 75);
}

}  // namespace jpegfixture
