// The sliders of the options dialog: which value each one edits, its range,
// steps, label and tool tip. The dialog's widgets are built from this table
// and the options state keeps one integer per slider.
#pragma once

#include <array>
#include <cstddef>
#include <string>

enum class OptionSlider {
  CurveBrightness,
  CurveContrast,
  CurveShadows,
  CurveHighlights,
  CurveFloorShadow,
  CurveFloorHighlight,
  AutobracketDarken,
  AutobracketBrighten,
  PyramidLevels,
  FocusBlendLevels,
  FocusPreservationStrength,
  LevelsBias,
  NrLumaThreshold,
  NrLumaAmount,
  NrLumaLevels,
  NrChromaThreshold,
  NrChromaAmount,
  NrChromaLevels,
  JpegQuality,
  Gamma,
  ExposureDiffThreshold,
  RawAberrationRed,
  RawAberrationBlue,
  RawNoiseThreshold,
};
inline constexpr size_t kOptionSliderCount = static_cast<size_t>(OptionSlider::RawNoiseThreshold) + 1;

struct OptionSliderInfo {
  const char* name;     // for log lines
  const char* label;    // the text left of the slider
  const char* toolTip;  // empty when the slider has none
  int minimum;
  int maximum;
  int smallChange;
  int largeChange;
  int tickFrequency;
};

const OptionSliderInfo& sliderInfo(OptionSlider slider);
inline size_t sliderIndex(OptionSlider slider) { return static_cast<size_t>(slider); }

// The six curve sliders in the order of the curve parameters.
inline constexpr std::array<OptionSlider, 6> kCurveSliders = {
    OptionSlider::CurveBrightness, OptionSlider::CurveContrast,    OptionSlider::CurveShadows,
    OptionSlider::CurveHighlights, OptionSlider::CurveFloorShadow, OptionSlider::CurveFloorHighlight};
bool isCurveSlider(OptionSlider slider);

// A value rounded (ties to even) and limited to [minimum, maximum]. A value
// outside the range (or not a number) is replaced by the nearest end, and
// one debug-log line names what was repaired; `what` says where the value
// came from.
int clampToRange(double value, int minimum, int maximum, const std::string& what);
// The same for a slider's own range.
int clampToSlider(OptionSlider slider, double value);
