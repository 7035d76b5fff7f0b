// The rules of the options dialog without its widgets: it holds the
// control values, the curve last drawn and the levels markers, and turns
// the user's actions into changes of them. The dialog shows state() after
// every call. Values set from code (loading, resets) never start a
// preview; only the user letting go of a control does.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "frontend/options_dialog/exposure_curve_plot.h"
#include "frontend/options_dialog/levels_markers.h"
#include "frontend/options_dialog/option_resets.h"
#include "frontend/options_dialog/options_state.h"

class OrvaneConfig;

class OptionsController {
 public:
  using PreviewRequest = std::function<void()>;

  OptionsController();

  // Called when a control asks for a new preview (automatic update).
  void setPreviewRequest(PreviewRequest request) { previewRequest_ = std::move(request); }

  // Edits config from now on: the controls are set from it.
  void open(std::shared_ptr<OrvaneConfig> config);
  const std::shared_ptr<OrvaneConfig>& config() const { return config_; }
  // Writes the controls into the configuration being edited (OK, and every preview).
  void writeConfig();

  const OptionsState& state() const { return state_; }
  // For the widgets that edit plain values (check boxes, texts, lists).
  OptionsState& editableState() { return state_; }

  // The user moved a slider (by dragging, the keyboard or a click on the groove).
  void moveSlider(OptionSlider slider, int value);
  // The user let go of a slider: a curve or bias slider starts a preview
  // when its frame updates automatically.
  void releaseSlider(OptionSlider slider);

  void selectPreset(int preset);
  void selectIterationCount(int count);
  void reset(ResetGroup group);

  const CurveWeights& curve() const { return curve_; }

  const LevelsMarkers& markers() const { return markers_; }
  void setLevelsGeometry(int scaleLeft, int scaleRight, int markerWidth);
  void pressMarker(int marker) { activeMarker_ = marker; }
  void dragMarker(double dx);
  void releaseMarker();
  int activeMarker() const { return activeMarker_; }
  std::string levelsCaption() const;

 private:
  void redrawCurve();
  void placeMarkers();
  void requestPreview(bool wanted);

  std::shared_ptr<OrvaneConfig> config_;
  OptionsState state_;
  CurveWeights curve_{};
  LevelsMarkers markers_;
  int activeMarker_ = -1;
  PreviewRequest previewRequest_;
};
