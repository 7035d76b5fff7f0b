// One fusion set-up of the front end (OrvaneConfig) and one input image
// record (ImageFile).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/config/engine_command.h"

class ImageFile {
 public:
  std::string filename;  // full path; also the key of its row in the image list
  int32_t width = 0;
  int32_t height = 0;
  int32_t xOffset = 0;
  int32_t yOffset = 0;
  int32_t batchID = 0;
  int32_t useInPreview = 1;  // non-zero: takes part in previews

  ImageFile clone() const { return *this; }
  // "/img/a.tif, width x height: 3000 x 2000, offsets: +0+0, batchID: 1, bUse: 1"
  std::string toString() const;
};

// The fusion mode presets (OrvaneConfig::fusionPreset).
enum FusionPreset { PRESET_EXPOSURE = 0, PRESET_FOCUS = 1, PRESET_CUSTOM = 2, PRESET_AUTO = 3 };

class OrvaneConfig {
 public:
  // Rows of the configuration in declaration order; comments give the
  // values the options dialog produces.
  std::vector<ImageFile> imageFiles;          // images of the batch shown in the options dialog
  float bracketUp = 0;                  // stops of the brighter copy, 0 = none
  float bracketDown = 0;                // stops of the darker copy, 0 = none
  int32_t outputBitDepth = 0;           // 0 automatic, 8, 16
  float exposureDiffThreshold = 0;      // stops, 0.01..2
  bool keepFocusBlended = false;
  float gamma = 0;                      // 1..5
  int32_t pyramidLevels = 0;            // change of the automatic level count, -10..+1
  int32_t iterationCount = 0;           // 1 or 2
  int32_t reconstructHighlights = 0;    // carried only
  bool wrap360 = false;
  int32_t alignImages = 0;              // 0 off, 1 shift/rotation/scale, 2 perspective
  bool alignCrop = false;               // crop an aligned result to the common area
  bool copyMetadata = true;             // result takes the frames' EXIF/XMP/IPTC
  bool reduceHalos = true;              // halo-free exposure blend (engine --halo-free)
  int32_t deghostLevel = 0;             // ghost removal: 0 none, 1 low, 2 medium, 3 high
  bool focusStack = true;               // focus and auto blends by a decision map (engine --focus-stack)
  bool assignNewBatchID = false;
  int32_t colorMode = 0;                // carried only
  int32_t colorSpace = 0;               // 0 RGB, 1 YCbCr
  float previewScale = 0;               // carried only
  int32_t previewConstrainWidth = 0;    // carried only
  int32_t previewConstrainHeight = 0;   // carried only
  float curveContrast = 0;              // -5..5
  float curveBrightness = 0;
  float curveShadows = 0;
  float curveHighlights = 0;
  float curveFloorShadow = 0;
  float curveFloorHighlight = 0;
  int32_t focusExposureBlendEnable = 0;
  int32_t focusExposureBlendLevels = 0;  // 1..5
  int32_t focusNRTiming = 0;             // 0 during, 1 after, 2 during and after focus blending
  int32_t focusHighlightPreservationStrength = 0;  // percent
  float levelsBlackPoint = 0;
  float levelsWhitePoint = 0;
  float levelsFactor = 0;
  float levelsWeight = 0;
  int32_t compression = 0;               // 0 LZW, 1 Deflate, 2 none
  int32_t jpegQuality = 0;               // 1..100
  float weightExposure1 = 0;
  float weightExposure2 = 0;
  float weightContrast1 = 0;
  float weightContrast2 = 0;
  float weightSaturation1 = 0;
  float weightSaturation2 = 0;
  int32_t weightCombineMode1 = 0;        // 0 average, 1 maximum
  int32_t weightCombineMode2 = 0;
  float rawCARed = 0;                    // 0.998..1.002
  float rawCABlue = 0;
  int32_t rawNoiseThreshold = 0;         // 0..1500, 0 = off
  int32_t rawInterpolationQuality = 0;   // 0..3
  int32_t rawHighlightRecovery = 0;      // 0..9
  int32_t rawCameraWhiteBalance = 0;
  int32_t raw16Bit = 0;
  int32_t rawHalfSizePreview = 0;
  int32_t nrLumaThreshold = 0;
  int32_t nrLumaReductionAmount = 0;
  int32_t nrChromaThreshold = 0;
  int32_t nrChromaReductionAmount = 0;
  int32_t nrLumaLevels = 0;
  int32_t nrChromaLevels = 0;
  int32_t nrRadius = 0;
  int32_t nrLumaEnable = 0;
  int32_t nrChromaEnable = 0;
  int32_t fusionPreset = 0;              // 0 exposure, 1 focus, 2 custom, 3 auto blend
  int32_t autoPreviewCurve = 0;
  int32_t autoPreviewLevels = 0;
  int32_t levelsShowRed = 0;
  int32_t levelsShowGreen = 0;
  int32_t levelsShowBlue = 0;
  int32_t levelsShowRGB = 0;
  int32_t previewMode = 0;               // 0 small and fast, 1 full size
  int32_t showPreviewConsole = 0;
  int32_t outputFileNameChoice = 0;      // 0 automatic, 1 manual
  int32_t launchOutputWhenComplete = 0;
  std::string outputFileName;            // the manual output name of the main window
  int32_t configWidth = 0;               // options dialog geometry, logical pixels
  int32_t configHeight = 0;
  int32_t configLeft = 0;
  int32_t configTop = 0;
  int32_t configWindowState = 0;         // 0 normal, 1 minimised, 2 maximised
  std::string imageName;                 // output name of the last engine command built

  OrvaneConfig();  // empty imageFiles, then setDefaults()

  // Defaults of every value except imageFiles and the dialog geometry.
  void setDefaults();
  static void getNRDefaults(int32_t& lumaEnable, int32_t& lumaThreshold, int32_t& lumaRedAmt,
                            int32_t& lumaLevels, int32_t& chromaEnable, int32_t& chromaThreshold,
                            int32_t& chromaRedAmt, int32_t& chromaLevels, int32_t& radius);
  void setNRParams(int32_t lumaEnable, int32_t lumaThreshold, int32_t lumaRedAmt, int32_t lumaLevels,
                   int32_t chromaEnable, int32_t chromaThreshold, int32_t chromaRedAmt,
                   int32_t chromaLevels, int32_t radius);
  // Note the order: brightness first.
  void setCurveParams(float brightness, float contrast, float shadows, float highlights,
                      float floorShadow, float floorHighlight);
  void setLevelsParams(float blackPoint, float whitePoint, float factor, float weight);
  // iteration 0: both, 1 or 2: that one, anything else: nothing.
  void setWeightParams(int16_t iteration, float e, float c, float s, int32_t m);

  // An independent copy (its own ImageFile records).
  std::shared_ptr<OrvaneConfig> clone() const;
  // The text dump: "Loaded Files: ", the records, then one line per value;
  // every line ends with CR LF.
  std::string toString() const;

  // Engine option texts; each piece begins with its own space.
  std::string getCommandLine(bool preview) const;
  std::string getMiscCommand() const;
  std::string getBracketingCommand() const;
  std::string getWeightCommand() const;
  std::string getCurveCommand() const;
  std::string getLevelsCommand() const;
  std::string getNRCommand() const;
  std::string getFocusBlendingCommand() const;
  std::string getRawCommand(bool preview) const;
  // The same, with the argument vector each text stands for.
  EngineCommand getCommandLineEx(bool preview) const;
  EngineCommand getMiscCommandEx() const;
  EngineCommand getBracketingCommandEx() const;
  EngineCommand getWeightCommandEx() const;
  EngineCommand getCurveCommandEx() const;
  EngineCommand getLevelsCommandEx() const;
  EngineCommand getNRCommandEx() const;
  EngineCommand getFocusBlendingCommandEx() const;
  // rawConverterPath defaults to getDcrawLocation() (program_paths.h); when
  // both are empty, -x is left out and the engine's built-in decoder is used.
  EngineCommand getRawCommandEx(bool preview, const std::string& rawConverterPath = "") const;
};
