// Optional final tone curve of a fused image: black point, white point and
// a blend of a power curve and its complementary curve, applied through a
// 65536-entry lookup table.
#pragma once

#include "common/options/option_table.h"

// The optional final levels adjustment.
struct LevelsParams {
  float blackPoint = engineDefault<float>(OptionId::LevelsBlackPoint);
  float whitePoint = engineDefault<float>(OptionId::LevelsWhitePoint);
  float factor = engineDefault<float>(OptionId::LevelsFactor);
  float weight = engineDefault<float>(OptionId::LevelsWeight);
  int enabled = 0;
};

// Maps the colour samples of width x height pixels of layout pixelBytes
// (1, 2, 3, 4, 6 or 8; 8 is also a WorkPixel array) in place through the
// curve; alpha is never touched. Samples are read as unsigned, so negative
// WorkPixel values map to fullScale. Prints the "Performing levels
// adjustment" line.
void levelsAdjust(void* pixels, int pixelBytes, int fullScale, int width, int height,
                  const LevelsParams& params);
