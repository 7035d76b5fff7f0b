// Camera raw files decoded inside the engine by LibRaw: no child process
// and no intermediate file. The decoder takes the same option words as the
// outside converter (raw_decode_options.h) and hands over what that
// converter's TIFF would hold: 8-bit RGB with the converter's gamma and
// brightness, 16-bit linear with -4, half size with -h, turned upright.
#pragma once

#include <string>
#include <vector>

#include "engine/imaging/pixel.h"

struct RawDecodeParams;

// A decoded image: pixels from trackedAlloc (the caller frees them) in the
// given layout.
struct DecodedRaw {
  void* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pixelBytes = 0;  // LAYOUT_RGB8, LAYOUT_RGB16 (or grey for monochrome sensors)
  int bits = 0;
};

// Shooting data of a raw file.
struct RawShotInfo {
  std::string camera;    // make and model
  long long timestamp = 0;  // seconds since 1970, 0 when unknown
  float isoSpeed = 0;
  float shutter = 0;      // seconds
  float aperture = 0;     // f-number
  float focalLength = 0;  // mm
  int imageWidth = 0;     // the sensor's picture area
  int imageHeight = 0;
  int outputWidth = 0;    // a full-size decode, turned upright
  int outputHeight = 0;
};

// "LibRaw <version>".
std::string builtinRawDecoderName();

// The upright full-size output size. Returns 0 and fills width and height,
// non-zero when the file cannot be read as raw.
int probeBuiltinRaw(const std::string& path, int& width, int& height);

// Decodes path with the option words of a converter command (without the
// program and file name). Warnings about options are printed once per run.
// Any failure ends the run with a line naming the file.
DecodedRaw decodeBuiltinRaw(const std::string& path, const std::vector<std::string>& optionWords);

// Reads the shooting data without decoding the pixels; false (and reason)
// when the file cannot be read as raw.
bool readBuiltinRawInfo(const std::string& path, RawShotInfo& info, std::string& reason);

// The identification lines in the outside converter's "-i -v" form, which
// --info prints and the front end reads.
std::string formatRawInfo(const std::string& path, const RawShotInfo& info);
