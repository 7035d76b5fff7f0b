// RGB <-> YCC of working pixels, used when fusion runs in YCC. In YCC
// mode r holds Cr + 8192, g holds Y and b holds Cb + 8192.
#include <algorithm>
#include <cstdio>

#include "engine/base/console.h"
#include "engine/imaging/ycc.h"

void rgbToYcc(WorkPixel* pixels, int width, int height, int verbosity) {
  if (verbosity != 0) consolePrintf("RGB -> YCC\n");
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    WorkPixel& p = pixels[i];
    int y = static_cast<int>(0.299f * p.r + 0.587f * p.g + 0.114f * p.b);
    p.g = static_cast<int16_t>(y);
    p.b = static_cast<int16_t>(static_cast<int>((p.b - y) * 0.5f / 0.886f) + SIGNED_OFFSET);
    p.r = static_cast<int16_t>(static_cast<int>((p.r - y) * 0.5f / 0.701f) + SIGNED_OFFSET);
  }
}

void yccToRgb(WorkPixel* pixels, int width, int height, int verbosity) {
  if (verbosity != 0) consolePrintf("YCC -> RGB\n");
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto clampWork = [](int v) { return static_cast<int16_t>(std::clamp(v, 0, WORK_MAX)); };
  for (size_t i = 0; i < count; ++i) {
    WorkPixel& p = pixels[i];
    float y = p.g;
    // The chroma offsets are removed with 16-bit wrap-around.
    float cb = static_cast<int16_t>(p.b - SIGNED_OFFSET);
    float cr = static_cast<int16_t>(p.r - SIGNED_OFFSET);
    int blue = static_cast<int>(y + 1.772f * cb);
    int red = static_cast<int>(y + 1.402f * cr);
    int green = static_cast<int>(y - 0.71413624f * cr - 0.34413627f * cb);
    p.r = clampWork(red);
    p.g = clampWork(green);
    p.b = clampWork(blue);
  }
}
