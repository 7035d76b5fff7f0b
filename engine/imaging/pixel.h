// Pixel layouts, the working pixel and the canvas region shared by every
// part of the engine.
#pragma once

#include <cstdint>

// Bytes per pixel of an image in memory; also the layout code.
enum PixelLayout : int {
  LAYOUT_GREY8 = 1,
  LAYOUT_GREY16 = 2,
  LAYOUT_RGB8 = 3,
  LAYOUT_RGBA8 = 4,
  LAYOUT_RGB16 = 6,
  LAYOUT_RGBA16 = 8,  // also an array of WorkPixel
  LAYOUT_WORK = 8,
};

constexpr int WORK_MAX = 16383;       // fourteen-bit colour range
constexpr int ALPHA_OPAQUE = 16384;   // alpha of a covered pixel
constexpr int SIGNED_OFFSET = 8192;   // added to Laplacian values in files

// The working pixel: signed 14-bit colour plus coverage. In YCC mode
// r holds Cr + 8192, g holds Y and b holds Cb + 8192.
struct WorkPixel {
  int16_t r;
  int16_t g;
  int16_t b;
  int16_t a;
};
static_assert(sizeof(WorkPixel) == 8, "WorkPixel must be four int16 values");

// Placement of an image on the output canvas.
struct Region {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};
