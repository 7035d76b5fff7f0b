// The fusion mode presets of the options dialog and the rule for the
// weight columns of the two iterations.
#pragma once

#include <string>

#include "frontend/options_dialog/options_state.h"

struct PresetRules {
  bool curveFrameEnabled;  // "Exposure Weight Curve"
  bool focusFrameEnabled;  // "Focus Blend Options"
  bool weightsEditable;    // "Iterations/Weights"
  int iterationCount;      // what choosing the preset selects
};

// Exposure blend: one iteration, focus frame off. Focus blend: one
// iteration, curve frame off. Custom: two iterations, focus frame off,
// weights editable. Auto blend: two iterations, everything on. An unknown
// index is treated as Auto blend.
PresetRules presetRules(int preset);

// The user chose a preset: its rules, iteration count, weights and combine
// modes (iteration 1 contrast only with "Maximum"; iteration 2 exposure
// only with "Average", or contrast only with "Maximum" for Focus blend).
void applyPreset(OptionsState& state, int preset);

// The preset of a loaded configuration. Custom keeps the stored weights and
// combine modes (they are the user's own); the other presets show their
// fixed ones, since their weight fields cannot be edited. The iteration
// count stays as stored.
void selectStoredPreset(OptionsState& state, int preset);

// Which parts of the weight table are shown for an iteration count: with
// one iteration only the second column, whose values that iteration uses,
// without the "Iteration Number:" heading and with an empty column head.
struct IterationColumns {
  bool firstColumnVisible;
  bool secondColumnVisible;
  bool numberHeadingVisible;      // "Iteration Number:" and the head "One"
  std::string secondColumnHead;   // "Two" or empty
};
IterationColumns iterationColumns(int iterationCount);
