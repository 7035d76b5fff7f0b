#include "engine/base/console.h"
#include "engine/imaging/levels.h"
#include "engine/imaging/pixel.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// One table entry: the blend of the power curve x^(1/f) and the
// complementary curve 1 - (1 - x)^f at the input level i.
uint16_t curveEntry(int i, int fullScale, const LevelsParams& params) {
  double x = (static_cast<double>(i) / fullScale - params.blackPoint) /
             (static_cast<double>(params.whitePoint) - params.blackPoint);
  // Written so that a NaN (white point equal to black point, at the black
  // point itself) becomes 0.
  if (!(x > 0.0)) x = 0.0;
  if (x > 1.0) x = 1.0;
  const double power = std::pow(x, 1.0 / params.factor);
  const double complementary = 1.0 - std::pow(1.0 - x, static_cast<double>(params.factor));
  const double out = fullScale * (params.weight * power + (1.0 - params.weight) * complementary);
  // Unusual factors or weights can give values far outside the range (or
  // NaN); limit before converting so the conversion is always defined.
  if (!(out > 0.0)) return 0;
  if (out >= fullScale) return static_cast<uint16_t>(fullScale);
  return static_cast<uint16_t>(static_cast<int>(out));
}

template <typename Sample>
void mapSamples(void* pixels, int pixelBytes, size_t count, int samples,
                const std::vector<uint16_t>& table) {
  const size_t stride = static_cast<size_t>(pixelBytes) / sizeof(Sample);
  Sample* p = static_cast<Sample*>(pixels);
  for (size_t i = 0; i < count; ++i, p += stride)
    for (int s = 0; s < samples; ++s) p[s] = static_cast<Sample>(table[p[s]]);
}

}  // namespace

void levelsAdjust(void* pixels, int pixelBytes, int fullScale, int width, int height,
                  const LevelsParams& params) {
  consolePrintf("\nPerforming levels adjustment: bp=%.2f wp%.2f f=%.2f w=%.2f\n",
              params.blackPoint, params.whitePoint, params.factor, params.weight);
  if (fullScale < 0) fullScale = 0;
  if (fullScale > 65535) fullScale = 65535;

  std::vector<uint16_t> table(65536);
  for (int i = 0; i < 65536; ++i) table[i] = curveEntry(i, fullScale, params);

  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const int samples = (pixelBytes == LAYOUT_GREY8 || pixelBytes == LAYOUT_GREY16) ? 1 : 3;
  // WorkPixel components are int16; read as unsigned, negative values
  // index the top half of the table, which holds full scale.
  if (pixelBytes == LAYOUT_GREY16 || pixelBytes == LAYOUT_RGB16 || pixelBytes == LAYOUT_RGBA16)
    mapSamples<uint16_t>(pixels, pixelBytes, count, samples, table);
  else
    mapSamples<uint8_t>(pixels, pixelBytes, count, samples, table);
}
