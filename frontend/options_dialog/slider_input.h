// A number typed into the value box beside a slider: read in the units the
// box shows (gamma 2.2, quality 90, aberration 0.9985), turned into the
// slider's integer and kept within the slider's range. The note says what
// went wrong, so the box can show it beside the value it keeps.
#pragma once

#include <string>

#include "frontend/options_dialog/option_sliders.h"

struct SliderInput {
  bool valid = false;    // a number was typed: value is the slider's new value
  int value = 0;
  bool clamped = false;  // the number lay outside the range and value is the nearest end
  std::string note;      // empty when the number was used as typed
};

// text as typed; the pyramid levels box also takes "Default" and the
// "+1 (more)" / "-3 (fewer)" forms it shows.
SliderInput sliderInputFromText(OptionSlider slider, const std::string& text);

// "from 1 to 100", "from 1 to 5" in the box's units.
std::string sliderRangeText(OptionSlider slider);
