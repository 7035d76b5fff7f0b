// The value texts shown beside the sliders of the options dialog.
#pragma once

#include <string>

#include "frontend/options_dialog/option_sliders.h"

// How many slider steps make one unit of the value shown beside the slider.
double sliderUnitsScale(OptionSlider slider);

// "None", "-1.0", "+2.0" or both joined: "-1.0,+2.0" (slider values in tenths of a stop).
std::string autobracketText(int darken, int brighten);
// "Default", "+1 (more)", "-3 (fewer)".
std::string pyramidLevelsText(int value);
// The text beside one slider. The curve shows v/10 (0, 0.1, -2.5), the bias
// v/100 (0, -0.5, 2.5), gamma v/10 (2.2), the exposure threshold v/100
// (0.33), the aberration sliders v/10000 as "0.0000" (0.9985); the two
// autobracket sliders share autobracketText and give their own value here.
std::string sliderValueText(OptionSlider slider, int value);
