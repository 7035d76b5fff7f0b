// The preview picture a camera stores inside its raw file (most cameras
// keep a JPEG there; some a plain RGB bitmap), read without decoding the
// raw data itself: what the image list shows of a raw file.
#pragma once

#include <optional>
#include <string>

struct RawPreview {
  bool isJpeg = false;  // bytes: a JPEG file; else width × height RGB, 8 bits a sample
  std::string bytes;
  int width = 0;
  int height = 0;
  int clockwiseTurns = 0;  // quarter turns that make the picture upright (0..3)
};

// The embedded preview of the raw file path, or nothing when the file is
// missing, no raw file, or holds none. Safe on any thread; prints nothing.
std::optional<RawPreview> readRawPreview(const std::string& path);
