/*
 * Holds one description row per OptionSlider, with key name, caption, tool tip, range and three
 * further numbers, and clamps values into a slider's range. sliderInfo indexes the table through
 * sliderIndex, so the rows must stay in enum order. clampToSlider looks up the row's range and
 * hands it to clampToRange, which writes a debug line whenever it has to change a value.
 */
#include "frontend/options_dialog/option_sliders.h"

#include <cmath>

#include "frontend/util/conversions.h"
#include "frontend/util/gui_services.h"

namespace {

// These three tips are shared by the luma and the chroma rows, which show the same texts.
constexpr const char* kDetectTip =
    "Higher numbers detect more noise, but may also incorrectly identify detail as noise";
constexpr const char* kAmountTip = "Higher values result in greater noise reduction";
constexpr const char* kNrLevelsTip =
    "Use fewer levels for high frequency noise only, more levels to include mid and low frequency noise";
constexpr const char* kGammaTip =
    "Gamma factor used to \"linearize\" image data when calculating relative exposures";
constexpr const char* kThresholdTip =
    "Maximum difference in image exposure allowed for images to be considered similar enough for "
    "focus blending";

// In the order of OptionSlider.
constexpr OptionSliderInfo kSliders[kOptionSliderCount] = {
    {"curveBrightness", "Brightness: ", "", -50, 50, 1, 10, 10},
    {"curveContrast", "Contrast: ", "", -50, 50, 1, 10, 10},
    {"curveShadows", "Shadows: ", "", -50, 50, 1, 10, 10},
    {"curveHighlights", "Highlights: ", "", -50, 50, 1, 10, 10},
    {"curveFloorShadow", "Shadow Floor: ", "", -50, 50, 1, 10, 10},
    {"curveFloorHighlight", "Highlight Floor: ", "", -50, 50, 1, 10, 10},
    {"bracketDown", "Darken:", "Create a darker version of each image, adjusted by this many stops", 0, 50,
     1, 10, 10},
    {"bracketUp", "Brighten:", "Create a lighter version of each image, adjusted by this many stops", 0, 50,
     1, 10, 10},
    {"pyramidLevels", "", "Adjusts the number of pyramid levels used during fusion", -10, 1, 1, 1, 1},
    {"focusExposureBlendLevels", "Levels:",
     "Number of upper levels on which to perform exposure blending, rather than focus blending", 1, 5, 1, 2,
     1},
    {"focusHighlightPreservationStrength", "Preservation Strength:",
     "Higher values preserve highlights better, but may reduce overall contrast", 0, 100, 1, 10, 10},
    {"levelsWeight", "Highlight/Shadow Bias: ",
     "Adjustments to mid point in levels slider impact shadows or highlights more significantly", -250, 250,
     1, 10, 50},
    {"nrLumaThreshold", "Detection threshold: ", kDetectTip, 0, 100, 1, 10, 10},
    {"nrLumaReductionAmount", "Reduction amount: ", kAmountTip, 0, 100, 1, 10, 10},
    {"nrLumaLevels", "Levels: ", kNrLevelsTip, 1, 5, 1, 2, 1},
    {"nrChromaThreshold", "Detection threshold: ", kDetectTip, 0, 100, 1, 10, 10},
    {"nrChromaReductionAmount", "Reduction amount: ", kAmountTip, 0, 100, 1, 10, 10},
    {"nrChromaLevels", "Levels: ", kNrLevelsTip, 1, 5, 1, 2, 1},
    {"jpegQuality", "JPEG Quality:", "", 1, 100, 1, 5, 10},
    {"gamma", "Image gamma:", kGammaTip, 10, 50, 1, 5, 5},
    {"exposureDiffThreshold", "Exposure Difference Threshold:", kThresholdTip, 1, 200, 1, 5, 10},
    {"rawCARed", "Chromatic Aberration Red:", "", 9980, 10020, 1, 10, 5},
    {"rawCABlue", "Chromatic Aberration Blue:", "", 9980, 10020, 1, 10, 5},
    {"rawNoiseThreshold", "Noise Threshold:", "", 0, 1500, 10, 100, 100},
};

}  // namespace

// Returns the row at the slider's index, so a reordered enum or table would give another slider's
// name, caption and range.
const OptionSliderInfo& sliderInfo(OptionSlider slider) { return kSliders[sliderIndex(slider)]; }

bool isCurveSlider(OptionSlider slider) {
  for (OptionSlider s : kCurveSliders)
    if (s == slider) return true;
  return false;
}

// Example for -50..50: 50.5 rounds half to even to 50 and is returned unchanged; 51.5 rounds to
// 52, is cut to 50 and logged; NaN becomes -50 and is logged.
int clampToRange(double value, int minimum, int maximum, const std::string& what) {
  // Compared before any conversion, so a huge or non-numeric value never
  // reaches an integer.
  int result;
  if (std::isnan(value)) {
    // NaN fails every comparison, so it is caught first and mapped to the minimum.
    result = minimum;
  } else {
    const double rounded = roundHalfEven(value);
    if (rounded < minimum) result = minimum;
    else if (rounded > maximum) result = maximum;
    else return static_cast<int>(rounded);
  }
  // The log line shows the value as given, the allowed range and the value used instead, under the
  // "updateGUIFromModel" prefix.
  debugLog("updateGUIFromModel: " + what + " value " + formatDouble(value) + " outside " +
           formatInt(minimum) + ".." + formatInt(maximum) + ", using " + formatInt(result));
  return result;
}

int clampToSlider(OptionSlider slider, double value) {
  const OptionSliderInfo& sliderRow = sliderInfo(slider);
  // The row's key name, such as "gamma", labels the log line.
  return clampToRange(value, sliderRow.minimum, sliderRow.maximum, sliderRow.name);
}
