// Noise reduction of a finished image: the detail levels of a Laplacian
// pyramid are smoothed where their whole neighbourhood is small. Detail
// levels not being worked on are parked in temporary TIFF files, so only
// the image and one half-size work image are held in memory.
#pragma once

#include "common/options/option_table.h"
#include "engine/fusion/laplacian_pyramid.h"
#include "engine/imaging/pixel.h"

// The noise reduction options: when it runs (at the end of the run, or
// during the maximum combination of a YCC fusion), its thresholds (in
// units of NOISE_THRESHOLD_UNIT), how strongly a pixel keeps its own value,
// how many detail levels are smoothed and the window radius.
struct NoiseSettings {
  bool atEnd = false;
  bool duringFusion = false;
  float lumaThreshold = engineDefault<float>(OptionId::NoiseLumaThreshold);
  float colorThreshold = engineDefault<float>(OptionId::NoiseColourThreshold);
  float lumaFactor = engineDefault<float>(OptionId::NoiseLumaFactor);
  float colorFactor = engineDefault<float>(OptionId::NoiseColourFactor);
  int lumaLevels = engineDefault<int>(OptionId::NoiseLumaLevels);
  int colorLevels = engineDefault<int>(OptionId::NoiseColourLevels);
  int radius = engineDefault<int>(OptionId::NoiseRadius);
};

// Noise thresholds are given in units of this many working levels.
constexpr double NOISE_THRESHOLD_UNIT = 1920.0;

// A threshold in working levels: trunc(threshold x 1920), limited to the
// int range.
int noiseLimit(float threshold);

// Denoises a WorkPixel image in place, in the colour space colorspace of
// the run (0 RGB, 1 YCC). Uses the levels, factors and radius of noise;
// the pyramid is filtered and parked as pyramid says. The thresholds are
// in units of 1920 working levels. Temporary files are named
// makeTempName("orvane_nr_tmp", "nr", level) and removed before
// returning. verbosity != 0 prints the settings line.
void reduceNoise(WorkPixel* pixels, int width, int height, float lumaThreshold,
                 float colorThreshold, const NoiseSettings& noise, const PyramidSettings& pyramid,
                 int colorspace, int verbosity);

// Smooths one detail (Laplacian) level in place: g holds the luma detail,
// r and b the chroma details. A negative threshold switches that component
// off. Pixels within noise.radius of the border are never changed; the
// factors of noise pull the others toward their window's mean. Prints a
// summary line when verbosity > 1.
void smoothDetailLevel(WorkPixel* pixels, int width, int height, float lumaLimitIn,
                       float colorLimitIn, const NoiseSettings& noise, int verbosity);
