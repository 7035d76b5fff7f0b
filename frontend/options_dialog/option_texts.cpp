/*
 * Formats the text shown beside each options-dialog slider from the slider's integer value.
 * sliderUnitsScale gives the number of slider steps per shown unit. sliderValueText divides by
 * that scale for most sliders. It formats the autobracket, pyramid and aberration sliders itself.
 */
#include "frontend/options_dialog/option_texts.h"

#include <charconv>
#include <cstdlib>

#include "frontend/util/conversions.h"

namespace {

// value / divisor in shortest decimal form.
std::string scaled(int value, double divisor) { return formatDouble(value / divisor); }

// Writes v with exactly `decimals` digits after the point, so trailing zeros stay: fixed(1.0, 1)
// gives "1.0", where the shortest form would give "1". The 64-char buffer is the only storage; the
// result is copied out up to res.ptr.
std::string fixed(double v, int decimals) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

}  // namespace

// Each side is empty when its slider is 0. Example: darken 10, brighten 20 gives "-1.0" and
// "+2.0", joined as "-1.0,+2.0"; darken 0, brighten 5 gives "+0.5" alone.
std::string autobracketText(int darken, int brighten) {
  std::string down = darken != 0 ? "-" + fixed(darken / 10.0, 1) : "";
  std::string up = brighten != 0 ? "+" + fixed(brighten / 10.0, 1) : "";
  if (down.empty() && up.empty()) return "None";
  if (down.empty() || up.empty()) return down + up;
  return down + "," + up;
}

std::string pyramidLevelsText(int value) {
  if (value == 0) return "Default";
  if (value > 0) return "+" + formatInt(value) + " (more)";
  return formatInt(value) + " (fewer)";
}

// These scales match those of kScaledSliders in options_state.cpp, so the shown number equals the
// stored property. Example: Gamma slider 22 shows 2.2. LevelsBias also divides by 100 here, but
// its property carries an extra offset of 50.
double sliderUnitsScale(OptionSlider slider) {
  switch (slider) {
    case OptionSlider::CurveBrightness:
    case OptionSlider::CurveContrast:
    case OptionSlider::CurveShadows:
    case OptionSlider::CurveHighlights:
    case OptionSlider::CurveFloorShadow:
    case OptionSlider::CurveFloorHighlight:
    case OptionSlider::AutobracketDarken:
    case OptionSlider::AutobracketBrighten:
    case OptionSlider::Gamma:
      return 10;
    case OptionSlider::LevelsBias:
    case OptionSlider::ExposureDiffThreshold:
      return 100;
    case OptionSlider::RawAberrationRed:
    case OptionSlider::RawAberrationBlue:
      return 10000;
    default:
      return 1;
  }
}

// Autobracket and aberration use fixed decimals so their width stays steady: aberration 10000
// shows "1.0000", not "1". Other scaled sliders use the shortest form: LevelsBias -50 shows
// "-0.5".
std::string sliderValueText(OptionSlider slider, int value) {
  switch (slider) {
    case OptionSlider::AutobracketDarken:
    case OptionSlider::AutobracketBrighten:
      return fixed(value / 10.0, 1);
    case OptionSlider::PyramidLevels:
      return pyramidLevelsText(value);
    case OptionSlider::RawAberrationRed:
    case OptionSlider::RawAberrationBlue:
      return fixed(value / 10000.0, 4);
    default: {
      const double scale = sliderUnitsScale(slider);
      return scale == 1 ? formatInt(value) : scaled(value, scale);
    }
  }
}
