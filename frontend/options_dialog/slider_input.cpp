/*
 * Turns the text typed beside a slider into the slider's integer value. The text is trimmed of
 * spaces and tabs and read as a number, and the pyramid box's extra forms are accepted too. The
 * number is multiplied by sliderUnitsScale and rounded half to even. A result outside the slider's
 * range is replaced by the nearer end, with a note the box can show.
 */
#include "frontend/options_dialog/slider_input.h"

#include <cctype>
#include <cmath>

#include "frontend/options_dialog/option_texts.h"
#include "frontend/util/app_error.h"
#include "frontend/util/conversions.h"

namespace {

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // Keeps the span from the first to the last non-blank character; an all-blank text gives "".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  // Both strings must end together, so "Def" or "Defaults" does not match "Default".
  return i == a.size() && b[i] == '\0';
}

// The number the text holds as a whole; the pyramid box's words may follow it.
bool readNumber(OptionSlider slider, const std::string& text, double& number) {
  // "Default" reads as 0. A text such as "+1 (more)" loses its words and is read again as a
  // JpegQuality text, so this pyramid branch is not entered a second time.
  if (slider == OptionSlider::PyramidLevels) {
    if (equalsIgnoringCase(text, "Default")) {
      number = 0;
      return true;
    }
    for (const char* words : {" (more)", " (fewer)"}) {
      const std::string tail(words);
      if (text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
        return readNumber(OptionSlider::JpegQuality, trimmed(text.substr(0, text.size() - tail.size())),
                          number);
      }
    }
  }
  if (text.empty()) return false;
  try {
    number = parseWholeNumber(text);
  } catch (const AppError&) {
    return false;
  }
  // A text that parses to an infinite or NaN value counts as not a number.
  return std::isfinite(number);
}

}  // namespace

std::string sliderRangeText(OptionSlider slider) {
  const OptionSliderInfo& info = sliderInfo(slider);
  const double scale = sliderUnitsScale(slider);
  return "from " + formatDouble(info.minimum / scale) + " to " + formatDouble(info.maximum / scale);
}

SliderInput sliderInputFromText(OptionSlider slider, const std::string& text) {
  SliderInput input;
  double number = 0;
  if (!readNumber(slider, trimmed(text), number)) {
    input.note = "Not a number: type a value " + sliderRangeText(slider);
    return input;
  }
  const OptionSliderInfo& info = sliderInfo(slider);
  // Compared before the conversion, so a huge number never reaches an int.
  const double steps = roundHalfEven(number * sliderUnitsScale(slider));
  input.valid = true;
  // Example: if number times the scale rounds to 150 and the maximum is 100, value becomes 100,
  // clamped is set and the note gives the range; valid stays true.
  if (steps < info.minimum || steps > info.maximum) {
    input.clamped = true;
    input.value = steps < info.minimum ? info.minimum : info.maximum;
    input.note = "Out of range: the value goes " + sliderRangeText(slider);
    return input;
  }
  input.value = static_cast<int>(steps);
  return input;
}
