// Per-pixel quality measures of one pyramid level (exposure, contrast,
// saturation) as 16-bit weight maps, which maps a level needs, and the
// combined weight of one fusion iteration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/fusion/iteration_settings.h"
#include "engine/imaging/pixel.h"
#include "engine/io/tiff_io.h"

// What the maps of a run depend on: its colour space (0 RGB, 1 YCC), the
// exposure weight mode (0 grey, 1 colour, EXPOSURE_WEIGHT_HALF_COLOUR), the weight curve
// (ExposureTables::weight, 65536 entries) and the verbosity (the YCC
// saturation map converts rows back to RGB, which prints at verbosity 1).
// Exposure weight mode of the halo-free blend (not a command-line choice):
// the mean of the colour weight (mode 1) and the grey one (mode 0).
constexpr int EXPOSURE_WEIGHT_HALF_COLOUR = 2;

struct WeightMapSettings {
  int colorspace = 0;
  int exposureWeightMode = 0;
  const uint16_t* weightCurve = nullptr;
  int verbosity = 0;
  // Exposure maps smoothed edge-aware under the level's own luminance
  // (the halo-free blend): a map's steps then keep to the picture's edges
  // instead of bleeding a dark frame into a bright wall around a light.
  bool edgeAwareExposure = false;
  bool wrap360 = false;  // edge-aware windows wrap around left and right
};

enum WeightMapKind : int {
  WEIGHT_EXPOSURE = 0,    // from the Gaussian level
  WEIGHT_CONTRAST = 1,    // from the Laplacian level
  WEIGHT_SATURATION = 2,  // from the Gaussian level
};

// Fills map (width x height values) with the weights of the given kind.
// Exposure and saturation read gaussian, contrast reads laplacian; the
// other pointer may be null.
void makeWeightMap(int kind, const WorkPixel* gaussian, const WorkPixel* laplacian, int width,
                   int height, uint16_t* map, const WeightMapSettings& settings);

// The contrast weights of count pixels of a Laplacian level as its file
// holds them (SIGNED_OFFSET added): the values makeWeightMap gives the
// level (colorspace 0 RGB, 1 YCC), computed in this thread.
void contrastWeightsOfStored(const WorkPixel* stored, size_t count, uint16_t* map,
                             int colorspace);

// Whether contrast maps are written to files: with every map in files
// (no level memory budget, see fusion_settings.h) or where a listing of
// the run's files shows them (-d keeps them, -dm and the TIFF debug log
// trace them). Otherwise the fusion makes them again from the Laplacian
// level, the only thing they depend on, instead of writing and reading them.
bool contrastMapFiles(bool allMapsInFiles, bool debugFiles);

// Whether the analysis pass makes a map of this kind at level `level` of
// a pyramid with `levels` levels (looks at both iterations' weights and
// at how many top levels are exposure-blended).
bool weightMapNeeded(int kind, int level, int levels, const IterationSettings iteration[2],
                     int exposureBlendLevels);

// File tag of a kind: "e", "c" or "s".
const char* weightMapTag(int kind);
// Temporary file of the map of an image at a level.
std::string weightMapName(const std::string& imageName, int kind, int level);
// Writes a map as a one-sample 16-bit greyscale TIFF.
void writeWeightMap(const std::string& path, const uint16_t* map, int width, int height,
                    const TiffWriteSettings& settings);

// Combined weight of one iteration, per pixel:
// (floor(100 wc) C + floor(100 we) E + floor(100 ws) S) / 100.
// A weight <= 0 contributes nothing and its map is not read (it may be
// null); the result is limited to 0..65535.
void combineWeights(const uint16_t* contrast, float contrastWeight, const uint16_t* exposure,
                    float exposureWeight, const uint16_t* saturation, float saturationWeight,
                    int count, uint16_t* dst);
