/*
 * Implements the front end's fusion configuration and its image records. setDefaults fills every
 * option value, mostly from the shared option table through frontEndDefault, and the constructor
 * runs it. setNRParams, setCurveParams, setLevelsParams and setWeightParams each set a group of
 * related fields together, and getNRDefaults supplies the noise values that setDefaults passes on
 * to setNRParams. clone copies the whole object, and toString and ImageFile::toString build a
 * plain-text dump through the local DumpWriter.
 */
#include "frontend/config/orvane_config.h"

#include "common/options/option_table.h"
#include "frontend/util/conversions.h"

// useInPreview is printed as its number, and each offset always gets a leading '+', so an offset
// of -5 prints as "+-5".
std::string ImageFile::toString() const {
  return filename + ", width x height: " + std::to_string(width) + " x " + std::to_string(height) +
         ", offsets: +" + std::to_string(xOffset) + "+" + std::to_string(yOffset) +
         ", batchID: " + std::to_string(batchID) + ", bUse: " + std::to_string(useInPreview);
}

OrvaneConfig::OrvaneConfig() { setDefaults(); }

void OrvaneConfig::setDefaults() {
  // Each frontEndDefault<T> call reads one OptionId's front-end default from the shared option
  // table in the requested type; the values given as literals below are not read from the table.
  bracketUp = frontEndDefault<float>(OptionId::BracketUp);
  bracketDown = frontEndDefault<float>(OptionId::BracketDown);
  outputBitDepth = frontEndDefault<int32_t>(OptionId::OutputBits);
  exposureDiffThreshold = frontEndDefault<float>(OptionId::ExposureThreshold);
  keepFocusBlended = frontEndDefault<bool>(OptionId::KeepFocusBlended);
  gamma = frontEndDefault<float>(OptionId::Gamma);
  pyramidLevels = frontEndDefault<int32_t>(OptionId::LevelShift);
  iterationCount = frontEndDefault<int32_t>(OptionId::Iterations);
  // reconstructHighlights, colorMode and the preview scale and constraint values are only carried
  // and dumped, so fixed starting values are all they get.
  reconstructHighlights = 0;
  wrap360 = frontEndDefault<bool>(OptionId::WrapAround);
  alignImages = frontEndDefault<int32_t>(OptionId::Align);
  alignCrop = frontEndDefault<bool>(OptionId::AlignCrop);
  copyMetadata = frontEndDefault<bool>(OptionId::CopyMetadata);
  reduceHalos = frontEndDefault<bool>(OptionId::HaloFree);
  deghostLevel = frontEndDefault<int32_t>(OptionId::Deghost);
  focusStack = frontEndDefault<bool>(OptionId::FocusStack);
  assignNewBatchID = false;
  colorMode = 0;
  colorSpace = frontEndDefault<int32_t>(OptionId::YccColourSpace);
  previewScale = 0;
  previewConstrainWidth = 400;
  previewConstrainHeight = 300;
  curveContrast = frontEndDefault<float>(OptionId::CurveContrast);
  curveBrightness = frontEndDefault<float>(OptionId::CurveBrightness);
  curveShadows = frontEndDefault<float>(OptionId::CurveShadows);
  curveHighlights = frontEndDefault<float>(OptionId::CurveHighlights);
  curveFloorShadow = frontEndDefault<float>(OptionId::CurveFloorShadow);
  curveFloorHighlight = frontEndDefault<float>(OptionId::CurveFloorHighlight);
  // Focus blending starts with its exposure blend on and noise reduction timed during blending
  // (0).
  focusExposureBlendEnable = 1;
  focusExposureBlendLevels = frontEndDefault<int32_t>(OptionId::ExposureBlendLevels);
  focusNRTiming = 0;
  focusHighlightPreservationStrength = frontEndDefault<int32_t>(OptionId::PreservationStrength);
  levelsBlackPoint = frontEndDefault<float>(OptionId::LevelsBlackPoint);
  levelsWhitePoint = frontEndDefault<float>(OptionId::LevelsWhitePoint);
  levelsFactor = frontEndDefault<float>(OptionId::LevelsFactor);
  levelsWeight = frontEndDefault<float>(OptionId::LevelsWeight);
  compression = frontEndDefault<int32_t>(OptionId::Compression);
  jpegQuality = frontEndDefault<int32_t>(OptionId::JpegQuality);
  weightExposure1 = frontEndDefault<float>(OptionId::ExposureWeight1);
  weightExposure2 = frontEndDefault<float>(OptionId::ExposureWeight2);
  weightContrast1 = frontEndDefault<float>(OptionId::ContrastWeight1);
  weightContrast2 = frontEndDefault<float>(OptionId::ContrastWeight2);
  weightSaturation1 = frontEndDefault<float>(OptionId::SaturationWeight1);
  weightSaturation2 = frontEndDefault<float>(OptionId::SaturationWeight2);
  weightCombineMode1 = frontEndDefault<int32_t>(OptionId::CombineMode1);
  weightCombineMode2 = frontEndDefault<int32_t>(OptionId::CombineMode2);
  // Raw defaults: CA factors of 1 for red and blue, the noise threshold off, interpolation quality
  // 3 (the top of 0..3), highlight recovery 2, camera white balance on, raw16Bit off and half-size
  // previews on.
  rawCARed = 1;
  rawCABlue = 1;
  rawNoiseThreshold = 0;
  rawInterpolationQuality = 3;
  rawHighlightRecovery = 2;
  rawCameraWhiteBalance = 1;
  raw16Bit = 0;
  rawHalfSizePreview = 1;
  // The noise values go through getNRDefaults and then setNRParams, so the static defaults and
  // this reset share one source; both enable flags come back as 0.
  int32_t lumaEnable, lumaThreshold, lumaRedAmt, lumaLevels, chromaEnable, chromaThreshold,
      chromaRedAmt, chromaLevels, radius;
  getNRDefaults(lumaEnable, lumaThreshold, lumaRedAmt, lumaLevels, chromaEnable, chromaThreshold,
                chromaRedAmt, chromaLevels, radius);
  setNRParams(lumaEnable, lumaThreshold, lumaRedAmt, lumaLevels, chromaEnable, chromaThreshold,
              chromaRedAmt, chromaLevels, radius);
  // 3 is PRESET_AUTO in FusionPreset.
  fusionPreset = 3;
  autoPreviewCurve = 0;
  autoPreviewLevels = 0;
  levelsShowRed = 0;
  levelsShowGreen = 0;
  levelsShowBlue = 0;
  // levelsShowRGB is the only levels channel switch set on.
  levelsShowRGB = 1;
  previewMode = 0;
  showPreviewConsole = 0;
  outputFileNameChoice = 0;
  // Clearing these means that calling setDefaults on a used object also forgets the manual output
  // name and the last built image name.
  outputFileName.clear();
  launchOutputWhenComplete = 0;
  imageName.clear();
}

// Static, so callers can get the noise-reduction defaults without an object. Luma and chroma
// reduction both come back disabled, while their parameters carry the table defaults so they are
// ready to be switched on.
void OrvaneConfig::getNRDefaults(int32_t& lumaEnable, int32_t& lumaThreshold, int32_t& lumaRedAmt,
                                  int32_t& lumaLevels, int32_t& chromaEnable, int32_t& chromaThreshold,
                                  int32_t& chromaRedAmt, int32_t& chromaLevels, int32_t& radius) {
  lumaEnable = 0;
  lumaThreshold = frontEndDefault<int32_t>(OptionId::NoiseLumaThreshold);
  lumaRedAmt = frontEndDefault<int32_t>(OptionId::NoiseLumaFactor);
  lumaLevels = frontEndDefault<int32_t>(OptionId::NoiseLumaLevels);
  chromaEnable = 0;
  chromaThreshold = frontEndDefault<int32_t>(OptionId::NoiseColourThreshold);
  chromaRedAmt = frontEndDefault<int32_t>(OptionId::NoiseColourFactor);
  chromaLevels = frontEndDefault<int32_t>(OptionId::NoiseColourLevels);
  radius = frontEndDefault<int32_t>(OptionId::NoiseRadius);
}

void OrvaneConfig::setNRParams(int32_t lumaEnable, int32_t lumaThreshold, int32_t lumaRedAmt,
                                int32_t lumaLevels, int32_t chromaEnable, int32_t chromaThreshold,
                                int32_t chromaRedAmt, int32_t chromaLevels, int32_t radius) {
  // Plain assignment with no range checks; fixupSettings in the settings code does not look at
  // these values either.
  nrLumaEnable = lumaEnable;
  nrLumaThreshold = lumaThreshold;
  nrLumaReductionAmount = lumaRedAmt;
  nrLumaLevels = lumaLevels;
  nrChromaEnable = chromaEnable;
  nrChromaThreshold = chromaThreshold;
  nrChromaReductionAmount = chromaRedAmt;
  nrChromaLevels = chromaLevels;
  nrRadius = radius;
}

void OrvaneConfig::setCurveParams(float brightness, float contrast, float shadows, float highlights,
                                   float floorShadow, float floorHighlight) {
  // Stored without limits: the -5..5 range noted for curveContrast is the dialog's and is not
  // enforced here.
  curveBrightness = brightness;
  curveContrast = contrast;
  curveShadows = shadows;
  curveHighlights = highlights;
  curveFloorShadow = floorShadow;
  curveFloorHighlight = floorHighlight;
}

void OrvaneConfig::setLevelsParams(float blackPoint, float whitePoint, float factor, float weight) {
  levelsBlackPoint = blackPoint;
  levelsWhitePoint = whitePoint;
  levelsFactor = factor;
  levelsWeight = weight;
}

// Example: setWeightParams(1, 1.0, 0.5, 0.2, 1) changes only the first-iteration weights and mode.
// The same call with iteration 0 writes both sets, and with 3 it changes nothing.
void OrvaneConfig::setWeightParams(int16_t iteration, float e, float c, float s, int32_t m) {
  if (iteration == 0 || iteration == 1) {
    weightCombineMode1 = m;
    weightExposure1 = e;
    weightContrast1 = c;
    weightSaturation1 = s;
  }
  if (iteration == 0 || iteration == 2) {
    weightCombineMode2 = m;
    weightExposure2 = e;
    weightContrast2 = c;
    weightSaturation2 = s;
  }
}

std::shared_ptr<OrvaneConfig> OrvaneConfig::clone() const {
  // Every member is a value (the records too), so a copy shares nothing.
  return std::make_shared<OrvaneConfig>(*this);
}

namespace {

// Accumulates the dump text. Every line ends with CR LF, and each value line is indented three
// spaces and labelled, such as "   iterationCount: 1".
class DumpWriter {
 public:
  void line(const std::string& text) { out_ += text + "\r\n"; }
  void value(const char* label, const std::string& v) { line(std::string("   ") + label + ": " + v); }
  // The overload is picked by argument type, so a field's declared type decides its text: floats
  // go through formatSingle, int32 fields through formatInt and bools through formatBool.
  void value(const char* label, float v) { value(label, formatSingle(v)); }
  void value(const char* label, int32_t v) { value(label, formatInt(v)); }
  void value(const char* label, bool v) { value(label, formatBool(v)); }
  std::string text() const { return out_; }

 private:
  std::string out_;
};

}  // namespace

// Values are printed in this fixed order, not in declaration order. Fields left out of the list,
// namely alignImages, alignCrop, copyMetadata, reduceHalos, deghostLevel, focusStack,
// focusHighlightPreservationStrength and outputFileName, never appear in the dump.
std::string OrvaneConfig::toString() const {
  DumpWriter w;
  w.line("Loaded Files: ");
  // Images are numbered from 1 in list order; an empty list still prints the heading and the blank
  // line.
  for (size_t i = 0; i < imageFiles.size(); ++i) w.line(std::to_string(i + 1) + ": " + imageFiles[i].toString());
  // An empty line() call still emits CR LF, which separates the records from the values.
  w.line("");
  w.value("bracketUp", bracketUp);
  w.value("bracketDown", bracketDown);
  w.value("outputBitDepth", outputBitDepth);
  w.value("exposureDiffThreshold", exposureDiffThreshold);
  w.value("keepFocusBlended", keepFocusBlended);
  w.value("gamma", gamma);
  w.value("pyramidLevels", pyramidLevels);
  w.value("iterationCount", iterationCount);
  w.value("reconstructHighlights", reconstructHighlights);
  w.value("wrap360", wrap360);
  w.value("assignNewBatchID", assignNewBatchID);
  w.value("colorMode", colorMode);
  w.value("colorSace", colorSpace);  // the label of this line is spelled so
  w.value("previewScale", previewScale);
  w.value("previewConstrainWidth", previewConstrainWidth);
  w.value("previewConstrainHeight", previewConstrainHeight);
  w.value("curveContrast", curveContrast);
  w.value("curveBrightness", curveBrightness);
  w.value("curveShadows", curveShadows);
  w.value("curveHighlights", curveHighlights);
  w.value("curveFloorShadow", curveFloorShadow);
  w.value("curveFloorHighlight", curveFloorHighlight);
  w.value("focusExposureBlendEnable", focusExposureBlendEnable);
  w.value("focusExposureBlendLevels", focusExposureBlendLevels);
  w.value("focusNRTiming", focusNRTiming);
  w.value("levelsBlackPoint", levelsBlackPoint);
  w.value("levelsWhitePoint", levelsWhitePoint);
  w.value("levelsFactor", levelsFactor);
  w.value("levelsWeight", levelsWeight);
  w.value("compression", compression);
  w.value("jpegQuality", jpegQuality);
  w.value("weightExposure1", weightExposure1);
  w.value("weightExposure2", weightExposure2);
  w.value("weightContrast1", weightContrast1);
  w.value("weightContrast2", weightContrast2);
  w.value("weightSaturation1", weightSaturation1);
  w.value("weightSaturation2", weightSaturation2);
  w.value("weightCombineMode1", weightCombineMode1);
  w.value("weightCombineMode2", weightCombineMode2);
  w.value("rawCARed", rawCARed);
  w.value("rawCABlue", rawCABlue);
  w.value("rawNoiseThreshold", rawNoiseThreshold);
  w.value("rawInterpolationQuality", rawInterpolationQuality);
  w.value("rawHighlightRecovery", rawHighlightRecovery);
  w.value("rawCameraWhiteBalance", rawCameraWhiteBalance);
  w.value("raw16Bit", raw16Bit);
  w.value("rawHalfSizePreview", rawHalfSizePreview);
  w.value("nrChromaEnable", nrChromaEnable);
  w.value("nrChromaReductionAmount", nrChromaReductionAmount);
  w.value("nrChromaThreshold", nrChromaThreshold);
  w.value("nrLumaEnable", nrLumaEnable);
  w.value("nrLumaReductionAmount", nrLumaReductionAmount);
  w.value("nrLumaThreshold", nrLumaThreshold);
  w.value("nrLumaLevels", nrLumaLevels);
  w.value("nrChromaLevels", nrChromaLevels);
  w.value("nrRadius", nrRadius);
  w.value("fusionPreset", fusionPreset);
  w.value("autoPreviewCurve", autoPreviewCurve);
  w.value("autoPreviewLevels", autoPreviewLevels);
  w.value("levelsShowRed", levelsShowRed);
  w.value("levelsShowGreen", levelsShowGreen);
  w.value("levelsShowBlue", levelsShowBlue);
  w.value("levelsShowRGB", levelsShowRGB);
  w.value("previewMode", previewMode);
  w.value("showPreviewConsole", showPreviewConsole);
  w.value("outputFileNameChoice", outputFileNameChoice);
  w.value("launchOutputWhenComplete", launchOutputWhenComplete);
  w.value("configWidth", configWidth);
  w.value("configHeight", configHeight);
  w.value("configLeft", configLeft);
  w.value("configTop", configTop);
  w.value("configWindowState", configWindowState);
  // imageName is a std::string, so it takes the string overload and is printed unformatted.
  w.value("imageName", imageName);
  return w.text();
}
