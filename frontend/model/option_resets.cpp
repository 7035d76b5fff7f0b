/*
 * Restores one group of OptionsState fields and sliders to their reset values. Each case touches
 * only its own group, so the other groups keep their current settings. Most values are written
 * directly. The noise-reduction group takes its values from OrvaneConfig::getNRDefaults, so it
 * follows whatever that returns.
 */
#include "frontend/model/option_resets.h"

#include <initializer_list>
#include <utility>

#include "frontend/model/orvane_config.h"

namespace {

// The pairs are applied in list order, so a slider listed twice ends with the later value.
void setSliders(OptionsState& s, std::initializer_list<std::pair<OptionSlider, int>> values) {
  for (const auto& [slider, value] : values) s.slider(slider) = value;
}

void resetNoiseReduction(OptionsState& s) {
  int32_t lumaEnable, lumaThreshold, lumaAmount, lumaLevels, chromaEnable, chromaThreshold, chromaAmount,
      chromaLevels, radius;
  // getNRDefaults fills every variable through its reference parameters before any of them is
  // read.
  OrvaneConfig::getNRDefaults(lumaEnable, lumaThreshold, lumaAmount, lumaLevels, chromaEnable,
                               chromaThreshold, chromaAmount, chromaLevels, radius);
  // Any nonzero default counts as enabled.
  s.nrLumaEnable = lumaEnable != 0;
  s.nrChromaEnable = chromaEnable != 0;
  setSliders(s, {{OptionSlider::NrLumaThreshold, lumaThreshold},
                 {OptionSlider::NrLumaAmount, lumaAmount},
                 {OptionSlider::NrLumaLevels, lumaLevels},
                 {OptionSlider::NrChromaThreshold, chromaThreshold},
                 {OptionSlider::NrChromaAmount, chromaAmount},
                 {OptionSlider::NrChromaLevels, chromaLevels}});
}

}  // namespace

void resetGroup(OptionsState& s, ResetGroup group) {
  switch (group) {
    case ResetGroup::Output:
      s.bitDepth = BIT_DEPTH_AUTO;
      // 0 is the compression for which getMiscCommandEx sends no --compression option.
      s.compression = 0;
      // 90 matches the JPEG quality getMiscCommandEx leaves out of the command.
      s.slider(OptionSlider::JpegQuality) = 90;
      // true is the state in which getMiscCommandEx sends no --no-metadata.
      s.copyMetadata = true;
      break;
    case ResetGroup::Misc:
      setSliders(s, {{OptionSlider::Gamma, 22}, {OptionSlider::ExposureDiffThreshold, 33}});
      s.keepFocusBlended = false;
      s.wrap360 = false;
      s.reduceHalos = true;
      break;
    case ResetGroup::Raw:
      setSliders(s, {{OptionSlider::RawAberrationRed, 10000},
                     {OptionSlider::RawAberrationBlue, 10000},
                     {OptionSlider::RawNoiseThreshold, 0}});
      s.rawHighlightMode = 2;
      s.rawInterpolation = 3;
      s.rawCameraWhiteBalance = true;
      s.raw16Bit = false;
      s.rawHalfSizePreview = true;
      break;
    case ResetGroup::NoiseReduction:
      resetNoiseReduction(s);
      break;
    case ResetGroup::FocusBlend:
      s.focusBlendUpperLevels = true;
      setSliders(s, {{OptionSlider::FocusBlendLevels, 1}, {OptionSlider::FocusPreservationStrength, 10}});
      s.focusNRTiming = 0;
      break;
    case ResetGroup::Curve:
      setSliders(s, {{OptionSlider::CurveBrightness, 0},
                     {OptionSlider::CurveContrast, 0},
                     {OptionSlider::CurveShadows, 0},
                     {OptionSlider::CurveHighlights, 0},
                     {OptionSlider::CurveFloorShadow, 1},
                     {OptionSlider::CurveFloorHighlight, 1}});
      break;
    case ResetGroup::Levels:
      // Value-initialising LevelsValues resets every levels field at once. The bias slider is kept
      // separately and is reset next.
      s.levels = LevelsValues{};
      s.slider(OptionSlider::LevelsBias) = 0;
      break;
  }
}
