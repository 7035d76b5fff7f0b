// What the options dialog's weight fields accept: a plain non-negative
// decimal number, with '.' or ',' as its decimal point. Anything else
// never becomes a weight.
#pragma once

#include <string>

enum class WeightTextState {
  Acceptable,    // a number: "1", "0.5", "2,25", ".5"
  Intermediate,  // on the way to one: "", "." (kept while typing, never used)
  Invalid,       // anything else: "abc", "1x", "-1", "1.2.3"
};

WeightTextState weightTextState(const std::string& text);

// The weight a field's text stands for, or current when the text is no number.
float weightFromText(const std::string& text, float current);
