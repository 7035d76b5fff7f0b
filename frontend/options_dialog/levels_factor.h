// The mid point of the levels widget: where the mid marker stands for a
// factor, the factor for a mid-marker position, and the caption.
#pragma once

#include <string>

#include "frontend/options_dialog/options_state.h"

// Position of the mid marker between the black (0) and the white marker (1)
// for factor f, measured from the black marker: 0.5*0.5^(1/f) +
// 0.5*(1-0.5^f). A factor of 0 counts as 0.01.
double sliderPositionForFactor(float f);

// The factor whose position is within 0.005 of p, found by a stepping
// search from 1 with halving steps (at least 0.001). After 100 rounds
// without success one debug-log line is written and 1 returned.
double factorForSliderPosition(float p);

// "Adjustment: Black=0    Stops=1.00    White=255".
std::string levelsCaption(const LevelsValues& values);
