// The automatic result name, made from the first and last image and the
// settings that shape the result.
#include <cstdio>

#include "engine/app/params.h"
#include "engine/base/path_utils.h"
#include "engine/fusion/driver.h"

namespace {

// Curve values are multiplied by 10.00001 rather than 10 so that 0.3
// gives 3 and not 2.
int tenths(float value) { return static_cast<int>(value * 10.00001); }

int hundredths(float weight) { return static_cast<int>(weight * 100); }

}  // namespace

std::string makeOutputName(const std::string& firstName, const std::string& lastName) {
  const FusionParams& p = gParams;
  const IterationSettings& it = p.iteration[1];
  const CurveParams& c = p.curve;
  const int levels = p.levelsOffset != 0 ? 0 : p.levels;
  char numbers[256];
  std::snprintf(numbers, sizeof numbers,
                "_fused_l%d_e%d_c%d_s%d_br%02d_co%02d_sh%02d_hi%02d_fs%02d_fh%02d.%s", levels,
                hundredths(it.exposureWeight), hundredths(it.contrastWeight),
                hundredths(it.saturationWeight), tenths(c.brightness), tenths(c.contrast),
                tenths(c.shadows), tenths(c.highlights), tenths(c.floorShadow),
                tenths(c.floorHighlight), p.previewMode ? "jpg" : "tif");
  return baseNameNoExt(firstName) + "-" + baseNameNoExt(lastName) + numbers;
}
