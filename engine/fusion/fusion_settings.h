// Everything a fusion run is told: the settings of each module it drives,
// composed, plus the few that belong to the run as a whole (canvas, level
// count, iterations, result depth and name, preview). The command line
// fills one record; the fusion layer hands each module its own part.
#pragma once

#include <string>

#include "engine/base/diagnostics.h"
#include "engine/base/level_memory.h"
#include "engine/fusion/align_settings.h"
#include "engine/fusion/deghost_settings.h"
#include "engine/fusion/focus_settings.h"
#include "engine/fusion/iteration_settings.h"
#include "engine/fusion/laplacian_pyramid.h"
#include "engine/fusion/noise_reduction.h"
#include "engine/fusion/weight_curve.h"
#include "engine/fusion/weight_maps.h"
#include "engine/imaging/levels.h"
#include "engine/imaging/pixel.h"
#include "engine/imaging/preservation.h"
#include "engine/io/jpeg_io.h"
#include "engine/io/preprocess.h"
#include "engine/io/raw_input.h"
#include "engine/io/tiff_io.h"

struct FusionSettings {
  std::string outputName;            // empty: automatic name (until run preparation)
  int iterations = 2;
  IterationSettings iteration[2] = {
      {0.0f, 1.0f, 0.0f, COMBINE_MAXIMUM},   // iteration 1: focus blend
      {1.0f, 0.0f, 0.0f, COMBINE_AVERAGE}};  // iteration 2: exposure blend
  int levels = 0;                    // 0: automatic
  float gamma = 2.2f;
  float exposureThreshold = 0.33f;   // stops
  CurveParams curve;
  int exposureWeightMode = 0;        // 0 greyscale, 1 colour
  int colorspace = 0;                // 0 RGB, 1 YCC
  int exposureBlendLevels = 0;
  // The halo-free exposure blend: more levels (run preparation), half
  // colour exposure weights, edge-aware exposure maps, and a collapse
  // kept in range with soft shoulders at its ends (blend.cpp).
  bool haloFree = false;
  float preservationStrength = 0.1f;
  bool wrap360 = false;
  bool keepFocusBlended = false;
  int outputBits = 0;                // 0: automatic, else 8 or 16
  int compression = TIFF_COMPRESSION_LZW;
  int jpegQuality = 90;
  bool previewMode = false;
  float previewScale = 1.0f;
  LevelsParams levelsSettings;
  NoiseSettings noise;
  AlignSettings align;
  DeghostSettings deghost;
  FocusStackSettings focus;
  RawSettings raw;
  Diagnostics diagnostics;
  Region canvas;
  // The budget of memory for pyramid levels kept in memory instead of in
  // temporary files (level_store.h), with contrast maps made again from
  // the levels instead of being written (weight_maps.h); null keeps every
  // level and map in files.
  LevelMemoryBudget* levelMemory = nullptr;

  // Each module's part of the run.
  TiffWriteSettings tiffWrite() const { return {compression, canvas, diagnostics.debugFiles}; }
  PyramidSettings pyramid() const { return {wrap360, tiffWrite()}; }
  PreservationSettings preservation() const {
    return {preservationStrength, colorspace, diagnostics.verbosity};
  }
  PreprocessSettings preprocess() const { return {raw, compression, diagnostics.verbosity}; }
  JpegSettings jpeg() const { return {jpegQuality}; }
  WeightMapSettings weightMaps(const ExposureTables& tables) const {
    return {colorspace, haloFree ? EXPOSURE_WEIGHT_HALF_COLOUR : exposureWeightMode, tables.weight.data(),
            diagnostics.verbosity, haloFree, wrap360};
  }
};
