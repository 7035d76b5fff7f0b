// The process-wide parameter record of the engine: filled from the command
// line, finished by run preparation, validated once and then only read.
#pragma once

#include <string>
#include <vector>

#include "engine/imaging/pixel.h"

enum CombineMode : int {
  COMBINE_AVERAGE = 0,
  COMBINE_MAXIMUM = 1,
  COMBINE_HYBRID = 2,
};

// Weights and pyramid combination mode of one fusion iteration.
struct IterationSettings {
  float exposureWeight = 0.0f;
  float contrastWeight = 0.0f;
  float saturationWeight = 0.0f;
  int combineMode = COMBINE_AVERAGE;
};

// The six parameters of the exposure weight curve, in echo order
// [b,c,s,h,sf,hf].
struct CurveParams {
  float brightness = 0.0f;
  float contrast = 0.0f;
  float shadows = 0.0f;
  float highlights = 0.0f;
  float floorShadow = 0.1f;
  float floorHighlight = 0.1f;
};

// The optional final levels adjustment.
struct LevelsParams {
  float blackPoint = 0.0f;
  float whitePoint = 1.0f;
  float factor = 1.0f;
  float weight = 0.5f;
  int enabled = 0;
};

constexpr int TIFF_COMPRESSION_NONE = 1;
constexpr int TIFF_COMPRESSION_LZW = 5;
constexpr int TIFF_COMPRESSION_DEFLATE_OLD = 32946;

struct FusionParams {
  std::string outputName;            // empty: automatic name
  int iterations = 2;
  IterationSettings iteration[2] = {
      {0.0f, 1.0f, 0.0f, COMBINE_MAXIMUM},   // iteration 1: focus blend
      {1.0f, 0.0f, 0.0f, COMBINE_AVERAGE}};  // iteration 2: exposure blend
  int levels = 0;                    // 0: automatic
  int levelsOffset = 0;
  float gamma = 2.2f;
  float exposureThreshold = 0.33f;   // stops
  CurveParams curve;
  int exposureWeightMode = 0;        // 0 greyscale, 1 colour
  bool printCurve = false;
  int colorspace = 0;                // 0 RGB, 1 YCC
  int exposureBlendLevels = 0;
  float preservationStrength = 0.1f;
  bool wrap360 = false;
  bool keepFocusBlended = false;
  int outputBits = 0;                // 0: automatic, else 8 or 16
  int compression = TIFF_COMPRESSION_LZW;
  int jpegQuality = 90;
  float bracketPlus = 0.0f;
  float bracketMinus = 0.0f;
  bool previewMode = false;
  float previewScale = 1.0f;
  int previewBoxWidth = 0;
  int previewBoxHeight = 0;
  LevelsParams levelsSettings;
  bool noiseAtEnd = false;
  bool noiseDuringFusion = false;
  float lumaThreshold = 0.0f;
  float colorThreshold = 0.0f;
  float lumaFactor = 0.0f;
  float colorFactor = 0.0f;
  int lumaLevels = 2;
  int colorLevels = 3;
  int noiseRadius = 2;
  std::string dcrawPath = "dcraw";
  std::string rawOptions;            // empty: the converter's default options
  std::string infoFile;              // empty: no --info request
  int verbosity = 0;
  bool debugFiles = false;
  bool showTimes = false;
  bool traceMemory = false;
  Region canvas;

  std::vector<std::string> inputNames;  // in command-line order
  std::string programName = "orvane";   // argv[0] as typed
};

// The single parameter record of the running engine.
extern FusionParams gParams;
