// Everything a fusion run is told: the settings of each module it drives,
// composed, plus the few that belong to the run as a whole (canvas, level
// count, iterations, result depth and name, preview). The command line
// fills one record; the fusion layer hands each module its own part.
#pragma once

#include <string>

#include "common/options/option_table.h"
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
  int iterations = engineDefault<int>(OptionId::Iterations);
  IterationSettings iteration[2] = {
      // iteration 1: focus blend
      {engineDefault<float>(OptionId::ExposureWeight1), engineDefault<float>(OptionId::ContrastWeight1),
       engineDefault<float>(OptionId::SaturationWeight1), engineDefault<int>(OptionId::CombineMode1)},
      // iteration 2: exposure blend
      {engineDefault<float>(OptionId::ExposureWeight2), engineDefault<float>(OptionId::ContrastWeight2),
       engineDefault<float>(OptionId::SaturationWeight2), engineDefault<int>(OptionId::CombineMode2)}};
  int levels = engineDefault<int>(OptionId::LevelShift);  // 0: automatic
  float gamma = engineDefault<float>(OptionId::Gamma);
  float exposureThreshold = engineDefault<float>(OptionId::ExposureThreshold);  // stops
  CurveParams curve;
  int exposureWeightMode = engineDefault<int>(OptionId::ExposureWeightMode);  // 0 greyscale, 1 colour
  int colorspace = engineDefault<int>(OptionId::YccColourSpace);              // 0 RGB, 1 YCC
  int exposureBlendLevels = engineDefault<int>(OptionId::ExposureBlendLevels);
  // The halo-free exposure blend: more levels (run preparation), half
  // colour exposure weights, edge-aware exposure maps, and a collapse
  // kept in range with soft shoulders at its ends (blend.cpp).
  bool haloFree = engineDefault<bool>(OptionId::HaloFree);
  float preservationStrength = engineDefault<float>(OptionId::PreservationStrength);
  bool wrap360 = engineDefault<bool>(OptionId::WrapAround);
  bool keepFocusBlended = engineDefault<bool>(OptionId::KeepFocusBlended);
  int outputBits = engineDefault<int>(OptionId::OutputBits);  // 0: automatic, else 8 or 16
  int compression = kDefaultTiffCompression;
  int jpegQuality = engineDefault<int>(OptionId::JpegQuality);
  bool previewMode = false;
  float previewScale = engineDefault<float>(OptionId::PreviewScale);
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
