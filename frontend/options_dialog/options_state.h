// Every control value of the options dialog in one record, and the two
// transfers between it and a fusion configuration. The dialog's widgets
// show this record and write their changes back into it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/options/option_table.h"
#include "frontend/config/orvane_config.h"
#include "frontend/options_dialog/option_sliders.h"

// Option indices of the dialog.
enum BitDepthOption { BIT_DEPTH_8 = 0, BIT_DEPTH_16 = 1, BIT_DEPTH_AUTO = 2 };

// The levels widget's reading: black and white point as fractions of the
// scale and the mid-point factor.
struct LevelsValues {
  float blackPoint = frontEndDefault<float>(OptionId::LevelsBlackPoint);
  float whitePoint = frontEndDefault<float>(OptionId::LevelsWhitePoint);
  float factor = frontEndDefault<float>(OptionId::LevelsFactor);
};

// Size, position (logical pixels) and state (0 normal, 1 minimised, 2 maximised) of
// the dialog window.
struct WindowGeometry {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int state = 0;
};

struct OptionsState {
  std::array<int, kOptionSliderCount> sliders{};
  int& slider(OptionSlider s) { return sliders[sliderIndex(s)]; }
  int slider(OptionSlider s) const { return sliders[sliderIndex(s)]; }

  int fusionPreset = PRESET_AUTO;
  int iterationCount = 2;  // 1 for "One", 2 for "Two"
  // Weight fields as typed: exposure 1, exposure 2, contrast 1, contrast 2,
  // saturation 1, saturation 2.
  std::array<std::string, 6> weightTexts;
  std::array<int, 2> combineModes{};  // 0 "Average", 1 "Maximum"

  bool focusBlendUpperLevels = true;
  int focusNRTiming = 0;  // 0 during, 1 after, 2 during and after
  bool nrLumaEnable = false;
  bool nrChromaEnable = false;
  LevelsValues levels;
  std::array<bool, 4> levelsChannels{};  // Red, Green, Blue, RGB
  bool autoPreviewCurve = false;
  bool autoPreviewLevels = false;
  int previewMode = 0;
  bool showPreviewConsole = false;
  std::vector<bool> previewFiles;  // one check box per file of the batch

  int bitDepth = BIT_DEPTH_AUTO;
  int compression = 0;  // "LZW", "Deflate", "None"
  int colorSpace = 0;   // "RGB", "YCbCr"
  int deghostLevel = 0;  // "None", "Low", "Medium", "High"
  int alignImages = 0;   // "Off", "Shift, rotation, scale", "Perspective"
  bool alignCrop = false;  // only used while alignImages is not 0
  bool keepFocusBlended = false;
  bool wrap360 = false;
  bool copyMetadata = true;
  bool reduceHalos = true;
  bool assignNewBatchID = false;
  int rawHighlightMode = 2;
  int rawInterpolation = 3;
  bool rawCameraWhiteBalance = true;
  bool raw16Bit = false;
  bool rawHalfSizePreview = true;

  WindowGeometry window;
};

// "Crop to common area" only means something to an aligned result.
inline bool alignCropEnabled(const OptionsState& state) { return state.alignImages != 0; }

// The controls for a configuration. The stored preset's enabling and
// visibility rules hold afterwards; the weight fields show the stored
// weights for Custom and the preset's own for the other presets. A value
// outside its control's range is clamped to it with one debug-log line.
OptionsState stateFromConfig(const OrvaneConfig& config);
// Writes the controls into config. Values no control edits pass through
// unchanged; the noise radius is always 2.
void configFromState(const OptionsState& state, OrvaneConfig& config);
