/*
 * Converts between an OrvaneConfig and the dialog's OptionsState. Two tables tie sliders to config
 * fields: kScaledSliders holds float fields with a scale, and kPlainSliders holds integer fields.
 * stateFromConfig scales each value, rounds it and clamps it to its slider's range;
 * configFromState divides back. Other fields are copied, with enumerated values clamped or mapped
 * to option indices on the way in. A value off the slider grid comes back rounded: gamma 2.23
 * becomes slider 22, then 2.2.
 */
#include "frontend/options_dialog/options_state.h"

#include "frontend/options_dialog/fusion_presets.h"
#include "frontend/config/orvane_config.h"
#include "frontend/options_dialog/weight_text.h"
#include "frontend/util/conversions.h"

namespace {

// Sliders that show a float property times a scale.
struct ScaledSlider {
  OptionSlider slider;
  float OrvaneConfig::*property;
  double scale;
};

// LevelsBias is not in this table because its value also carries an offset of 50; it is handled on
// its own in both directions.
constexpr ScaledSlider kScaledSliders[] = {
    {OptionSlider::CurveBrightness, &OrvaneConfig::curveBrightness, 10},
    {OptionSlider::CurveContrast, &OrvaneConfig::curveContrast, 10},
    {OptionSlider::CurveShadows, &OrvaneConfig::curveShadows, 10},
    {OptionSlider::CurveHighlights, &OrvaneConfig::curveHighlights, 10},
    {OptionSlider::CurveFloorShadow, &OrvaneConfig::curveFloorShadow, 10},
    {OptionSlider::CurveFloorHighlight, &OrvaneConfig::curveFloorHighlight, 10},
    {OptionSlider::AutobracketDarken, &OrvaneConfig::bracketDown, 10},
    {OptionSlider::AutobracketBrighten, &OrvaneConfig::bracketUp, 10},
    {OptionSlider::Gamma, &OrvaneConfig::gamma, 10},
    {OptionSlider::ExposureDiffThreshold, &OrvaneConfig::exposureDiffThreshold, 100},
    {OptionSlider::RawAberrationRed, &OrvaneConfig::rawCARed, 10000},
    {OptionSlider::RawAberrationBlue, &OrvaneConfig::rawCABlue, 10000},
};

// Sliders that show an integer property as it is.
struct PlainSlider {
  OptionSlider slider;
  int32_t OrvaneConfig::*property;
};

constexpr PlainSlider kPlainSliders[] = {
    {OptionSlider::PyramidLevels, &OrvaneConfig::pyramidLevels},
    {OptionSlider::FocusBlendLevels, &OrvaneConfig::focusExposureBlendLevels},
    {OptionSlider::FocusPreservationStrength, &OrvaneConfig::focusHighlightPreservationStrength},
    {OptionSlider::NrLumaThreshold, &OrvaneConfig::nrLumaThreshold},
    {OptionSlider::NrLumaAmount, &OrvaneConfig::nrLumaReductionAmount},
    {OptionSlider::NrLumaLevels, &OrvaneConfig::nrLumaLevels},
    {OptionSlider::NrChromaThreshold, &OrvaneConfig::nrChromaThreshold},
    {OptionSlider::NrChromaAmount, &OrvaneConfig::nrChromaReductionAmount},
    {OptionSlider::NrChromaLevels, &OrvaneConfig::nrChromaLevels},
    {OptionSlider::JpegQuality, &OrvaneConfig::jpegQuality},
    {OptionSlider::RawNoiseThreshold, &OrvaneConfig::rawNoiseThreshold},
};

// Example: a stored depth of 12 becomes Auto, and configFromState writes Auto back as 0, so the 12
// does not survive a round trip.
int bitDepthOption(int32_t outputBitDepth) {
  if (outputBitDepth == 8) return BIT_DEPTH_8;
  if (outputBitDepth == 16) return BIT_DEPTH_16;
  return BIT_DEPTH_AUTO;  // 0 and anything the engine cannot write, such as 12
}

int32_t outputBitDepth(int option) {
  if (option == BIT_DEPTH_8) return 8;
  if (option == BIT_DEPTH_16) return 16;
  return 0;
}

// Divides in double, then narrows to the float the config fields hold. Example: slider 33 with
// scale 100 gives 0.33f.
float sliderValue(const OptionsState& s, OptionSlider slider, double scale) {
  return static_cast<float>(s.slider(slider) / scale);
}

}  // namespace

OptionsState stateFromConfig(const OrvaneConfig& c) {
  OptionsState s;
  // Clamping rounds ties to even. Example: curveBrightness 0.25 times 10 is 2.5, which becomes
  // slider 2; written back, the value is 0.2.
  for (const ScaledSlider& e : kScaledSliders)
    s.slider(e.slider) = clampToSlider(e.slider, static_cast<double>(c.*e.property) * e.scale);
  for (const PlainSlider& e : kPlainSliders) s.slider(e.slider) = clampToSlider(e.slider, c.*e.property);
  // Example: levelsWeight 0.5 gives bias 0 and 0.25 gives -25; configFromState adds the 50 back.
  s.slider(OptionSlider::LevelsBias) =
      clampToSlider(OptionSlider::LevelsBias, static_cast<double>(c.levelsWeight) * 100 - 50);

  s.focusBlendUpperLevels = c.focusExposureBlendEnable != 0;
  s.focusNRTiming = clampToRange(c.focusNRTiming, 0, 2, "focusNRTiming");
  // The order is interleaved by set (exposure 1, exposure 2, contrast 1, and so on), so
  // configFromState reads set 1 from indices 0, 2, 4 and set 2 from 1, 3, 5.
  s.weightTexts = {formatSingle(c.weightExposure1),   formatSingle(c.weightExposure2),
                   formatSingle(c.weightContrast1),   formatSingle(c.weightContrast2),
                   formatSingle(c.weightSaturation1), formatSingle(c.weightSaturation2)};
  s.combineModes = {clampToRange(c.weightCombineMode1, 0, 1, "weightCombineMode1"),
                    clampToRange(c.weightCombineMode2, 0, 1, "weightCombineMode2")};
  // This runs after weightTexts are filled from the config. Presets other than Custom show their
  // own weights, and running it before the fill would let the stored weights overwrite them.
  selectStoredPreset(s, clampToRange(c.fusionPreset, PRESET_EXPOSURE, PRESET_AUTO, "fusionPreset"));
  // Any stored count other than 1, including 0 or negative values, means two iterations.
  s.iterationCount = c.iterationCount == 1 ? 1 : 2;

  s.bitDepth = bitDepthOption(c.outputBitDepth);
  s.compression = clampToRange(c.compression, 0, 2, "compression");
  s.deghostLevel = clampToRange(c.deghostLevel, 0, 3, "deghostLevel");
  s.alignImages = clampToRange(c.alignImages, 0, 2, "alignImages");
  s.alignCrop = c.alignCrop;
  s.wrap360 = c.wrap360;
  s.copyMetadata = c.copyMetadata;
  s.reduceHalos = c.reduceHalos;
  s.assignNewBatchID = c.assignNewBatchID;
  s.keepFocusBlended = c.keepFocusBlended;
  s.levelsChannels = {c.levelsShowRed != 0, c.levelsShowGreen != 0, c.levelsShowBlue != 0,
                      c.levelsShowRGB != 0};
  s.autoPreviewCurve = c.autoPreviewCurve != 0;
  s.autoPreviewLevels = c.autoPreviewLevels != 0;
  s.showPreviewConsole = c.showPreviewConsole != 0;
  // Any non-zero preview mode means 1; colorSpace below is folded the same way.
  s.previewMode = c.previewMode == 0 ? 0 : 1;

  s.nrLumaEnable = c.nrLumaEnable != 0;
  s.nrChromaEnable = c.nrChromaEnable != 0;
  // The levels values are taken as stored, without clamping.
  s.levels = {c.levelsBlackPoint, c.levelsWhitePoint, c.levelsFactor};

  // Any non-zero use flag means "use": the main list writes 1, older files -1.
  for (const ImageFile& f : c.imageFiles) s.previewFiles.push_back(f.useInPreview != 0);

  s.rawHighlightMode = clampToRange(c.rawHighlightRecovery, 0, 9, "rawHighlightRecovery");
  s.rawInterpolation = clampToRange(c.rawInterpolationQuality, 0, 3, "rawInterpolationQuality");
  s.rawCameraWhiteBalance = c.rawCameraWhiteBalance != 0;
  s.raw16Bit = c.raw16Bit != 0;
  s.rawHalfSizePreview = c.rawHalfSizePreview != 0;

  s.window = {c.configWidth, c.configHeight, c.configLeft, c.configTop, c.configWindowState};
  s.colorSpace = c.colorSpace == 0 ? 0 : 1;
  return s;
}

void configFromState(const OptionsState& s, OrvaneConfig& c) {
  // The curve fields get their values twice: first through setCurveParams here, then directly from
  // the kScaledSliders loop, with the same scale of 10.
  auto curve = [&](OptionSlider slider) { return sliderValue(s, slider, 10); };
  c.setCurveParams(curve(OptionSlider::CurveBrightness), curve(OptionSlider::CurveContrast),
                   curve(OptionSlider::CurveShadows), curve(OptionSlider::CurveHighlights),
                   curve(OptionSlider::CurveFloorShadow), curve(OptionSlider::CurveFloorHighlight));
  const auto& w = s.weightTexts;
  // A field that holds no number keeps the weight it had.
  c.setWeightParams(1, weightFromText(w[0], c.weightExposure1), weightFromText(w[2], c.weightContrast1),
                    weightFromText(w[4], c.weightSaturation1), s.combineModes[0]);
  c.setWeightParams(2, weightFromText(w[1], c.weightExposure2), weightFromText(w[3], c.weightContrast2),
                    weightFromText(w[5], c.weightSaturation2), s.combineModes[1]);

  c.focusExposureBlendEnable = s.focusBlendUpperLevels ? 1 : 0;
  c.focusNRTiming = s.focusNRTiming;
  c.fusionPreset = s.fusionPreset;
  c.iterationCount = s.iterationCount == 1 ? 1 : 2;

  for (const ScaledSlider& e : kScaledSliders) c.*e.property = sliderValue(s, e.slider, e.scale);
  for (const PlainSlider& e : kPlainSliders) c.*e.property = s.slider(e.slider);
  // The inverse of the bias mapping in stateFromConfig: slider 0 gives 0.5, and -25 gives 0.25.
  c.setLevelsParams(s.levels.blackPoint, s.levels.whitePoint, s.levels.factor,
                    static_cast<float>((s.slider(OptionSlider::LevelsBias) + 50) / 100.0));
  c.nrLumaEnable = s.nrLumaEnable ? 1 : 0;
  c.nrChromaEnable = s.nrChromaEnable ? 1 : 0;
  // nrRadius is written as 2 whatever the config held before.
  c.nrRadius = 2;

  c.outputBitDepth = outputBitDepth(s.bitDepth);
  c.compression = s.compression;
  c.deghostLevel = s.deghostLevel;
  c.alignImages = s.alignImages;
  c.alignCrop = s.alignCrop;
  c.wrap360 = s.wrap360;
  c.copyMetadata = s.copyMetadata;
  c.reduceHalos = s.reduceHalos;
  c.assignNewBatchID = s.assignNewBatchID;
  c.keepFocusBlended = s.keepFocusBlended;
  // The config's show flags receive the booleans as 0 or 1.
  c.levelsShowRed = s.levelsChannels[0];
  c.levelsShowGreen = s.levelsChannels[1];
  c.levelsShowBlue = s.levelsChannels[2];
  c.levelsShowRGB = s.levelsChannels[3];
  c.autoPreviewCurve = s.autoPreviewCurve;
  c.autoPreviewLevels = s.autoPreviewLevels;
  c.previewMode = s.previewMode;
  c.showPreviewConsole = s.showPreviewConsole;

  c.configWidth = s.window.width;
  c.configHeight = s.window.height;
  c.configLeft = s.window.left;
  c.configTop = s.window.top;
  c.configWindowState = s.window.state;

  // Only the pairs present in both lists are written; files beyond previewFiles keep their flag. A
  // -1 from an older file becomes 1 once it is written back.
  for (size_t i = 0; i < c.imageFiles.size() && i < s.previewFiles.size(); ++i)
    c.imageFiles[i].useInPreview = s.previewFiles[i] ? 1 : 0;

  c.rawHighlightRecovery = s.rawHighlightMode;
  c.rawInterpolationQuality = s.rawInterpolation;
  c.rawCameraWhiteBalance = s.rawCameraWhiteBalance;
  c.raw16Bit = s.raw16Bit;
  c.rawHalfSizePreview = s.rawHalfSizePreview;
  c.colorSpace = s.colorSpace;
}
