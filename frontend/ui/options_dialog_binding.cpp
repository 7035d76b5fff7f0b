// The options dialog's connections: every user action goes to the
// controller, then the dialog shows the controller's state again.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "frontend/ui/levels_widget.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/slider_row.h"

namespace {

// Connects a check box to a flag of the state.
void bindCheck(QCheckBox* box, QObject* context, OptionsController& c, bool OptionsState::*flag,
               const std::function<void()>& after) {
  QObject::connect(box, &QCheckBox::clicked, context, [&c, flag, after](bool checked) {
    c.editableState().*flag = checked;
    after();
  });
}

// Connects a button group to an index of the state.
void bindGroup(QButtonGroup* group, QObject* context, OptionsController& c, int OptionsState::*index,
               const std::function<void()>& after) {
  QObject::connect(group, &QButtonGroup::idClicked, context, [&c, index, after](int id) {
    c.editableState().*index = id;
    after();
  });
}

void bindCombo(QComboBox* combo, QObject* context, const std::function<void(int)>& set,
               const std::function<void()>& after) {
  QObject::connect(combo, &QComboBox::activated, context, [set, after](int i) {
    set(i);
    after();
  });
}

}  // namespace

void OptionsDialog::bindWidgets() {
  bindSliders();
  bindChoices();
  for (auto& [button, group] : w_.resetButtons) {
    const ResetGroup g = group;
    connect(button, &QPushButton::clicked, this, [this, g] {
      controller_.reset(g);
      refresh();
    });
  }
  connect(w_.levelsWidget, &LevelsWidget::markersChanged, this, [this] { refresh(); });
}

void OptionsDialog::bindSliders() {
  for (SliderRow* row : w_.sliders) {
    row->onMoved = [this](OptionSlider s, int v) {
      if (refreshing_) return;
      controller_.moveSlider(s, v);
      refresh();
    };
    // A slider that may start an automatic preview stays disabled while it runs.
    row->onReleased = [this, row](OptionSlider s) {
      QSlider* slider = row->slider();
      const bool wasEnabled = slider->isEnabled();
      const bool previewBefore = preview_->running();
      slider->setEnabled(false);
      controller_.releaseSlider(s);
      if (!previewBefore && preview_->running()) {
        lockedSlider_ = {slider, wasEnabled};  // given back when the preview ends
        return;
      }
      slider->setEnabled(wasEnabled);
    };
  }
}

void OptionsDialog::bindChoices() {
  OptionsController& c = controller_;
  const std::function<void()> nothing = [] {};

  connect(w_.preset, &QButtonGroup::idClicked, this, [this](int id) {
    controller_.selectPreset(id);
    refresh();
    arrangeFrames();
  });
  connect(w_.iterationCount, &QButtonGroup::idClicked, this, [this](int id) {
    controller_.selectIterationCount(id);
    refresh();
  });
  for (size_t i = 0; i < w_.weights.size(); ++i)
    connect(w_.weights[i], &QLineEdit::textEdited, this,
            [this, i](const QString& text) { controller_.editableState().weightTexts[i] = text.toStdString(); });
  for (size_t i = 0; i < 2; ++i)
    bindCombo(w_.combineModes[i], this, [&c, i](int v) { c.editableState().combineModes[i] = v; }, nothing);

  bindCheck(w_.autoPreview[0], this, c, &OptionsState::autoPreviewCurve, nothing);
  bindCheck(w_.autoPreview[1], this, c, &OptionsState::autoPreviewLevels, nothing);
  for (size_t i = 0; i < 4; ++i)
    connect(w_.channels[i], &QCheckBox::clicked, this,
            [&c, i](bool on) { c.editableState().levelsChannels[i] = on; });
  bindCheck(w_.focusUpperLevels, this, c, &OptionsState::focusBlendUpperLevels, nothing);
  bindGroup(w_.focusNRTiming, this, c, &OptionsState::focusNRTiming, nothing);
  bindCheck(w_.nrLuma, this, c, &OptionsState::nrLumaEnable, nothing);
  bindCheck(w_.nrChroma, this, c, &OptionsState::nrChromaEnable, nothing);

  bindGroup(w_.bitDepth, this, c, &OptionsState::bitDepth, nothing);
  bindCombo(w_.compression, this, [&c](int v) { c.editableState().compression = v; }, nothing);
  bindCombo(w_.deghost, this, [&c](int v) { c.editableState().deghostLevel = v; }, nothing);
  bindGroup(w_.colorSpace, this, c, &OptionsState::colorSpace, nothing);
  bindCheck(w_.keepFocusBlended, this, c, &OptionsState::keepFocusBlended, nothing);
  bindCheck(w_.wrap360, this, c, &OptionsState::wrap360, nothing);
  bindCheck(w_.copyMetadata, this, c, &OptionsState::copyMetadata, nothing);
  bindCheck(w_.reduceHalos, this, c, &OptionsState::reduceHalos, nothing);
  bindCheck(w_.assignNewBatchID, this, c, &OptionsState::assignNewBatchID, nothing);
  bindCombo(w_.rawHighlight, this, [&c](int v) { c.editableState().rawHighlightMode = v; }, nothing);
  bindCombo(w_.rawInterpolation, this, [&c](int v) { c.editableState().rawInterpolation = v; }, nothing);
  bindCheck(w_.rawWhiteBalance, this, c, &OptionsState::rawCameraWhiteBalance, nothing);
  bindCheck(w_.raw16Bit, this, c, &OptionsState::raw16Bit, nothing);
  bindCheck(w_.rawHalfSize, this, c, &OptionsState::rawHalfSizePreview, nothing);
}
