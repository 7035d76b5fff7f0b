// When a frame was taken: the Exif capture time of JPEG and TIFF files
// (and of the many raw formats built like TIFF), else, for other raw
// files, the time stamp the raw converter reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct CaptureTime {
  int64_t seconds = 0;  // seconds since 1970-01-01 00:00:00 of the camera's clock
  std::string text;     // as stored in the file
};

// Seconds of an Exif date "YYYY:MM:DD HH:MM:SS" (also with '-' in the date),
// or of the converter's "Www Mmm DD HH:MM:SS YYYY"; nothing for other texts.
std::optional<int64_t> parseCaptureTime(const std::string& text);

// The file's capture time (Exif DateTimeOriginal), or nothing.
std::optional<CaptureTime> readCaptureTime(const std::string& path);
