/*
 * Turns the dialog's user actions into changes of the OptionsState, the sampled exposure curve and
 * the levels markers. The constructor and open load the state from a configuration, then redraw
 * the curve and place the markers. writeConfig copies the state back. A preview is asked for only
 * through previewRequest_, and only after a release or a reset whose automatic-update flag is set.
 */
#include "frontend/options_dialog/options_controller.h"

#include "frontend/options_dialog/fusion_presets.h"
#include "frontend/options_dialog/levels_factor.h"
#include <algorithm>

#include "frontend/config/orvane_config.h"
#include "frontend/util/app_error.h"
#include "frontend/util/gui_services.h"

// Until open is called, a default configuration is edited, so config_ is never null.
OptionsController::OptionsController() : config_(std::make_shared<OrvaneConfig>()) {
  state_ = stateFromConfig(*config_);
  redrawCurve();
  placeMarkers();
}

void OptionsController::open(std::shared_ptr<OrvaneConfig> config) {
  config_ = config ? std::move(config) : std::make_shared<OrvaneConfig>();
  state_ = stateFromConfig(*config_);
  // A marker drag in progress does not carry over to the newly opened configuration.
  activeMarker_ = -1;
  redrawCurve();
  placeMarkers();
}

void OptionsController::writeConfig() { configFromState(state_, *config_); }

void OptionsController::moveSlider(OptionSlider slider, int value) {
  const OptionSliderInfo& sliderRow = sliderInfo(slider);
  // Curve sliders redraw the curve on every move, but their preview waits for releaseSlider.
  state_.slider(slider) = std::clamp(value, sliderRow.minimum, sliderRow.maximum);
  if (isCurveSlider(slider)) redrawCurve();
}

void OptionsController::releaseSlider(OptionSlider slider) {
  if (isCurveSlider(slider)) requestPreview(state_.autoPreviewCurve);
  else if (slider == OptionSlider::LevelsBias) requestPreview(state_.autoPreviewLevels);
}

void OptionsController::selectPreset(int preset) { applyPreset(state_, preset); }

void OptionsController::selectIterationCount(int count) { state_.iterationCount = count == 1 ? 1 : 2; }

void OptionsController::reset(ResetGroup group) {
  resetGroup(state_, group);
  if (group == ResetGroup::Curve) {
    redrawCurve();
    requestPreview(state_.autoPreviewCurve);
  } else if (group == ResetGroup::Levels) {
    placeMarkers();
    requestPreview(state_.autoPreviewLevels);
  }
}

// If sampling throws AppError, the message is shown, the curve sliders go back to their reset
// values and the curve is sampled again. The recursion ends only if those reset values sample
// without error.
void OptionsController::redrawCurve() {
  CurveSliderValues values{};
  for (size_t i = 0; i < kCurveSliders.size(); ++i) values[i] = state_.slider(kCurveSliders[i]);
  try {
    curve_ = sampleExposureCurve(values);
  } catch (const AppError& e) {
    showMessageBox(curveErrorMessage(e.number(), e.description()));
    resetGroup(state_, ResetGroup::Curve);
    redrawCurve();
  }
}

void OptionsController::placeMarkers() { markers_.setValues(state_.levels); }

void OptionsController::setLevelsGeometry(int scaleLeft, int scaleRight, int markerWidth) {
  markers_.setGeometry(scaleLeft, scaleRight, markerWidth);
  placeMarkers();
}

void OptionsController::dragMarker(double dx) {
  if (activeMarker_ < 0) return;
  if (markers_.drag(activeMarker_, dx)) state_.slider(OptionSlider::LevelsBias) = 0;
  state_.levels = markers_.values();
}

void OptionsController::releaseMarker() {
  // A release with no pressed marker starts no preview.
  const bool wasDragging = activeMarker_ >= 0;
  activeMarker_ = -1;
  if (wasDragging) requestPreview(state_.autoPreviewLevels);
}

std::string OptionsController::levelsCaption() const { return ::levelsCaption(state_.levels); }

void OptionsController::requestPreview(bool wanted) {
  if (wanted && previewRequest_) previewRequest_();
}
