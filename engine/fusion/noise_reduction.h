// Noise reduction of a finished image: the detail levels of a Laplacian
// pyramid are smoothed where their whole neighbourhood is small. Detail
// levels not being worked on are parked in temporary TIFF files, so only
// the image and one half-size work image are held in memory.
#pragma once

#include "engine/imaging/pixel.h"

// Noise thresholds are given in units of this many working levels.
constexpr double NOISE_THRESHOLD_UNIT = 1920.0;

// A threshold in working levels: trunc(threshold x 1920), limited to the
// int range.
int noiseLimit(float threshold);

// Denoises a WorkPixel image in place, in the colour space of the run
// (gParams.colorspace). Uses gParams.lumaLevels, colorLevels, lumaFactor,
// colorFactor and noiseRadius. The thresholds are in units of 1920
// working levels. Temporary files are named makeTempName("orvane_nr_tmp",
// "nr", level) and removed before returning.
void reduceNoise(WorkPixel* pixels, int width, int height, float lumaThreshold,
                 float colorThreshold);

// Smooths one detail (Laplacian) level in place: g holds the luma detail,
// r and b the chroma details. A negative threshold switches that component
// off. Pixels within gParams.noiseRadius of the border are never changed.
// Prints a summary line when gParams.verbosity > 1.
void smoothDetailLevel(WorkPixel* pixels, int width, int height, float lumaLimitIn,
                       float colorLimitIn);
