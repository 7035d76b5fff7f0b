/*
 * Checks a weight field's text character by character, then turns an acceptable text into a float
 * with mcSng. Any other text keeps the current weight.
 */
#include "frontend/options_dialog/weight_text.h"

#include "frontend/util/app_error.h"
#include "frontend/util/conversions.h"

WeightTextState weightTextState(const std::string& text) {
  size_t digits = 0;
  size_t points = 0;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9')
      ++digits;
    else if (ch == '.' || ch == ',')
      ++points;
    else
      return WeightTextState::Invalid;
  }
  // Every character may be allowed and the text still fail: "1.2,3" has two points. "." has no
  // digit, so it stays intermediate.
  if (points > 1) return WeightTextState::Invalid;
  return digits > 0 ? WeightTextState::Acceptable : WeightTextState::Intermediate;
}

float weightFromText(const std::string& text, float current) {
  if (weightTextState(text) != WeightTextState::Acceptable) return current;
  try {
    return mcSng(text);
  } catch (const AppError&) {
    return current;  // too large for a float
  }
}
