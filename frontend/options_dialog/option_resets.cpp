/*
 * Restores one frame's controls by copying fields from a cached OptionsState built from a default
 * OrvaneConfig. Only the fields listed for the chosen group change; every other field of the state
 * keeps its current value.
 */
#include "frontend/options_dialog/option_resets.h"

#include <initializer_list>

#include "frontend/config/orvane_config.h"

namespace {

// The controls as a fresh configuration shows them: the defaults are
// written once, in the configuration (and the option table behind it).
const OptionsState& freshState() {
  // Built on first use and kept as a function-local static, so the default configuration is
  // converted into dialog state only once.
  static const OptionsState fresh = stateFromConfig(OrvaneConfig());
  return fresh;
}

void resetSliders(OptionsState& s, std::initializer_list<OptionSlider> sliders) {
  // Each listed slider takes its value from the fresh state through the same accessor, so every
  // default comes from the configuration rather than from this file.
  for (OptionSlider slider : sliders) s.slider(slider) = freshState().slider(slider);
}

}  // namespace

void resetGroup(OptionsState& s, ResetGroup group) {
  const OptionsState& fresh = freshState();
  switch (group) {
    // Output restores bit depth, compression, JPEG quality and the metadata choice together.
    case ResetGroup::Output:
      s.bitDepth = fresh.bitDepth;
      s.compression = fresh.compression;
      resetSliders(s, {OptionSlider::JpegQuality});
      s.copyMetadata = fresh.copyMetadata;
      break;
    case ResetGroup::Misc:
      resetSliders(s, {OptionSlider::Gamma, OptionSlider::ExposureDiffThreshold});
      s.keepFocusBlended = fresh.keepFocusBlended;
      s.wrap360 = fresh.wrap360;
      s.reduceHalos = fresh.reduceHalos;
      break;
    case ResetGroup::Raw:
      resetSliders(s, {OptionSlider::RawAberrationRed, OptionSlider::RawAberrationBlue,
                       OptionSlider::RawNoiseThreshold});
      s.rawHighlightMode = fresh.rawHighlightMode;
      s.rawInterpolation = fresh.rawInterpolation;
      s.rawCameraWhiteBalance = fresh.rawCameraWhiteBalance;
      s.raw16Bit = fresh.raw16Bit;
      s.rawHalfSizePreview = fresh.rawHalfSizePreview;
      break;
    case ResetGroup::NoiseReduction:
      s.nrLumaEnable = fresh.nrLumaEnable;
      s.nrChromaEnable = fresh.nrChromaEnable;
      resetSliders(s, {OptionSlider::NrLumaThreshold, OptionSlider::NrLumaAmount, OptionSlider::NrLumaLevels,
                       OptionSlider::NrChromaThreshold, OptionSlider::NrChromaAmount,
                       OptionSlider::NrChromaLevels});
      break;
    // The upper-level blending switch, both focus sliders and the noise-reduction timing are
    // restored together.
    case ResetGroup::FocusBlend:
      s.focusBlendUpperLevels = fresh.focusBlendUpperLevels;
      resetSliders(s, {OptionSlider::FocusBlendLevels, OptionSlider::FocusPreservationStrength});
      s.focusNRTiming = fresh.focusNRTiming;
      break;
    case ResetGroup::Curve:
      // All six curve sliders come back together, floors included, so the plotted curve matches
      // the one a fresh configuration would show.
      resetSliders(s, {OptionSlider::CurveBrightness, OptionSlider::CurveContrast, OptionSlider::CurveShadows,
                       OptionSlider::CurveHighlights, OptionSlider::CurveFloorShadow,
                       OptionSlider::CurveFloorHighlight});
      break;
    case ResetGroup::Levels:
      // The whole levels block (black, white and factor) is copied at once; the bias is a separate
      // slider and is reset alongside it.
      s.levels = fresh.levels;
      resetSliders(s, {OptionSlider::LevelsBias});
      break;
  }
}
