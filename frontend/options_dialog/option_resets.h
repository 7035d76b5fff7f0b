// The "Reset" buttons of the options dialog: each puts the controls of its
// frame back to their defaults.
#pragma once

#include "frontend/options_dialog/options_state.h"

enum class ResetGroup {
  Output,          // "Auto" bit depth, "LZW", JPEG quality 90
  Misc,            // gamma 2.2, threshold 0.33, keep/wrap off; colour space and batch IDs kept
  Raw,             // aberrations 1.0000, noise 0, "2: Blend", "3: AHD", white balance, half-size preview
  NoiseReduction,  // the configuration's noise defaults
  FocusBlend,      // upper-level exposure blending on, levels 1, strength 10, "During focus blending"
  Curve,           // four sliders 0, both floors 0.1
  Levels,          // markers at 0, middle and 1 with factor 1, bias 0
};

void resetGroup(OptionsState& state, ResetGroup group);
