/*
 * Maps a fusion preset index to its frame rules, iteration count and fixed weights. Every entry
 * point first passes the index through knownPreset, so out-of-range values behave as Auto blend.
 * applyPreset sets the preset, iteration count and weights, while selectStoredPreset leaves the
 * iteration count alone and, for Custom, also the stored weights.
 */
#include "frontend/options_dialog/fusion_presets.h"

namespace {

constexpr int kAverage = 0;
constexpr int kMaximum = 1;

int knownPreset(int preset) { return preset >= PRESET_EXPOSURE && preset <= PRESET_AUTO ? preset : PRESET_AUTO; }

void setPresetWeights(OptionsState& state, int preset) {
  const bool focus = knownPreset(preset) == PRESET_FOCUS;
  // exposure 1, exposure 2, contrast 1, contrast 2, saturation 1, saturation 2
  state.weightTexts = {"0", focus ? "0" : "1", "1", focus ? "1" : "0", "0", "0"};
  // Iteration 1 always combines with Maximum; iteration 2 uses Maximum only for Focus blend and
  // Average for every other preset.
  state.combineModes = {kMaximum, focus ? kMaximum : kAverage};
}

}  // namespace

PresetRules presetRules(int preset) {
  switch (knownPreset(preset)) {
    case PRESET_EXPOSURE: return {true, false, false, 1};
    case PRESET_FOCUS: return {false, true, false, 1};
    case PRESET_CUSTOM: return {true, false, true, 2};
    default: return {true, true, false, 2};
  }
}

void applyPreset(OptionsState& state, int preset) {
  state.fusionPreset = knownPreset(preset);
  state.iterationCount = presetRules(preset).iterationCount;
  setPresetWeights(state, preset);
}

void selectStoredPreset(OptionsState& state, int preset) {
  state.fusionPreset = knownPreset(preset);
  if (state.fusionPreset != PRESET_CUSTOM) setPresetWeights(state, preset);
}

IterationColumns iterationColumns(int iterationCount) {
  if (iterationCount == 1) return {false, true, false, ""};
  return {true, true, true, "Two"};
}
