// Synthetic exposures for autobracketing: a copy of an input that looks
// as if it had been shot some stops brighter or darker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/options/option_table.h"
#include "engine/io/preprocess.h"

// How a shifted copy is made: the gamma of the working values and how
// its source is read (raw conversion, cache compression, verbosity), whose
// compression also applies to the copy.
struct ExposureAdjustSettings {
  float gamma = engineDefault<float>(OptionId::Gamma);
  PreprocessSettings input;
};

// Writes outputPath as a TIFF of sourcePath with its exposure shifted by
// stops and shrunk by scale. Raw sources get the shift (whole stops) from
// the converter's brightness. In preview mode (scale < 1) an existing
// output is reused. Returns 0.
int AdjustExposure(const std::string& sourcePath, const std::string& outputPath, float stops,
                   float scale, const ExposureAdjustSettings& settings);

// Lookup table over 0..maxValue: sample linearised with gamma, multiplied
// by 2^stops, re-encoded, truncated and clamped.
std::vector<uint16_t> exposureTable(int maxValue, float stops, float gamma);

// Applies the table to every sample; every fourth sample is skipped when
// skipAlpha. Samples are bytes when bytesPerSample is 1, else uint16.
void applyExposureTable(void* samples, size_t sampleCount, int bytesPerSample, bool skipAlpha,
                        const std::vector<uint16_t>& table);
