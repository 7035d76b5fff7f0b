// The options dialog's binding to its controller: every user action goes to
// the controller, then the dialog shows the controller's state again.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "frontend/config/orvane_config.h"
#include "frontend/options_dialog/fusion_presets.h"
#include "frontend/options_dialog/option_texts.h"
#include "frontend/options_dialog/slider_input.h"
#include "frontend/ui/collapsible_frame.h"
#include "frontend/ui/curve_plot.h"
#include "frontend/ui/levels_widget.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/slider_row.h"

// The options dialog's connections: every user action goes to the
// controller, then the dialog shows the controller's state again.
namespace {

// Connects a check box to a flag of the state.
void bindCheck(QCheckBox* box, QObject* context, OptionsController& c, bool OptionsState::*flag,
               const std::function<void()>& after) {
  // Only clicked is used, which Qt emits for the user's clicks but not for setChecked, so refresh
  // can set the box without writing back into the state.
  QObject::connect(box, &QCheckBox::clicked, context, [&c, flag, after](bool checked) {
    // Writes through the member pointer into the controller's editable state, then runs after.
    c.editableState().*flag = checked;
    after();
  });
}

// Connects a button group to an index of the state.
void bindGroup(QButtonGroup* group, QObject* context, OptionsController& c, int OptionsState::*index,
               const std::function<void()>& after) {
  // The id of the clicked button is stored unchanged, so the group's button ids must be the
  // state's values.
  QObject::connect(group, &QButtonGroup::idClicked, context, [&c, index, after](int id) {
    c.editableState().*index = id;
    after();
  });
}

void bindCombo(QComboBox* combo, QObject* context, const std::function<void(int)>& set,
               const std::function<void()>& after) {
  // activated fires only for the user's choice, not for setCurrentIndex, so choose in refresh does
  // not loop back here.
  QObject::connect(combo, &QComboBox::activated, context, [set, after](int i) {
    set(i);
    after();
  });
}

}  // namespace

void OptionsDialog::bindWidgets() {
  bindSliders();
  bindChoices();
  // The group is copied into a plain local because a lambda cannot capture a structured binding
  // before C++20.
  for (auto& [button, group] : w_.resetButtons) {
    const ResetGroup g = group;
    connect(button, &QPushButton::clicked, this, [this, g] {
      controller_.reset(g);
      refresh();
    });
  }
  // refresh repaints the levels widget and curve plot and rewrites the levels caption from the
  // controller.
  connect(w_.levelsWidget, &LevelsWidget::markersChanged, this, [this] { refresh(); });
}

void OptionsDialog::bindSliders() {
  for (SliderRow* row : w_.sliders) {
    // refresh itself moves the sliders through show, so moves while refreshing_ is set are ignored
    // rather than sent back to the controller.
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
      // Disabled before releaseSlider, which may start an automatic preview.
      slider->setEnabled(false);
      controller_.releaseSlider(s);
      // Example: an enabled slider, no preview before and one running after gives lockedSlider_ =
      // {slider, true}, and the slider stays disabled; if a preview was already running, or none
      // started, the old enabled state is restored at once.
      if (!previewBefore && preview_->running()) {
        lockedSlider_ = {slider, wasEnabled};  // given back when the preview ends
        return;
      }
      slider->setEnabled(wasEnabled);
    };
    // A typed number moves the slider as if it had been dragged there.
    row->onTyped = [this, row](OptionSlider s, const QString& text) {
      const SliderInput input = sliderInputFromText(s, text.toStdString());
      row->showNote(QString::fromStdString(input.note));
      if (input.valid) {
        controller_.moveSlider(s, input.value);
        // Valid text then takes the release path, so it can start an automatic preview just as a
        // drag does.
        if (row->onReleased) row->onReleased(s);
      }
      // refresh runs even for invalid text, so the row shows the state's value again.
      refresh();
    };
  }
}

// Controls that change no other widget get a no-op after; only the preset, iteration count and
// align choice make the dialog refresh or re-apply its rules.
void OptionsDialog::bindChoices() {
  OptionsController& c = controller_;
  const std::function<void()> nothing = [] {};

  // The preset decides which frames are enabled, through refreshRules, and which are collapsed, so
  // the frames are arranged again after refresh.
  connect(w_.preset, &QButtonGroup::idClicked, this, [this](int id) {
    controller_.selectPreset(id);
    refresh();
    arrangeFrames();
  });
  connect(w_.iterationCount, &QButtonGroup::idClicked, this, [this](int id) {
    controller_.selectIterationCount(id);
    // refresh ends in refreshRules, which shows or hides the weight columns for the new count.
    refresh();
  });
  // textEdited comes only from typing, and the text is stored as typed with no refresh, so the
  // field being typed in is not rewritten here.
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
  // alignCropEnabled reads the align choice, so the crop box's enabled state is set again after it
  // changes.
  bindCombo(w_.align, this, [&c](int v) { c.editableState().alignImages = v; }, [this] { refreshRules(); });
  bindCheck(w_.alignCrop, this, c, &OptionsState::alignCrop, nothing);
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

// Shows the controller's state in the options dialog's widgets. Signals
// are blocked while values are set, so nothing set here counts as the
// user's action.
namespace {

void check(QAbstractButton* button, bool on) {
  const QSignalBlocker block(button);
  button->setChecked(on);
}

void select(QButtonGroup* group, int id) {
  // An id with no button in the group leaves the group as it is.
  if (QAbstractButton* b = group->button(id)) check(b, true);
}

void choose(QComboBox* combo, int index) {
  const QSignalBlocker block(combo);
  combo->setCurrentIndex(index);
}

void showText(QLineEdit* field, const std::string& text) {
  const QString t = QString::fromStdString(text);
  // Set only when the text differs, so a field the user is typing in keeps its cursor and
  // selection when refresh runs.
  if (field->text() != t) field->setText(t);
}

}  // namespace

void OptionsDialog::refresh() {
  // Raised for the whole refresh, so slider moves made by show are ignored by onMoved; nothing
  // below returns early, so it is lowered again at the end.
  refreshing_ = true;
  const OptionsState& s = controller_.state();
  for (size_t i = 0; i < kOptionSliderCount; ++i) {
    const auto id = static_cast<OptionSlider>(i);
    w_.sliders[i]->show(s.sliders[i], QString::fromStdString(sliderValueText(id, s.sliders[i])));
  }
  showText(w_.autobracketText, autobracketText(s.slider(OptionSlider::AutobracketDarken),
                                               s.slider(OptionSlider::AutobracketBrighten)));
  select(w_.preset, s.fusionPreset);
  select(w_.iterationCount, s.iterationCount);
  for (size_t i = 0; i < 6; ++i) showText(w_.weights[i], s.weightTexts[i]);
  for (size_t i = 0; i < 2; ++i) choose(w_.combineModes[i], s.combineModes[i]);

  check(w_.autoPreview[0], s.autoPreviewCurve);
  check(w_.autoPreview[1], s.autoPreviewLevels);
  select(w_.previewMode, s.previewMode);
  check(w_.showConsole, s.showPreviewConsole);
  for (size_t i = 0; i < 4; ++i) check(w_.channels[i], s.levelsChannels[i]);
  check(w_.focusUpperLevels, s.focusBlendUpperLevels);
  select(w_.focusNRTiming, s.focusNRTiming);
  check(w_.nrLuma, s.nrLumaEnable);
  check(w_.nrChroma, s.nrChromaEnable);
  // Bounded by both sizes, so when the state has fewer or more preview flags than there are boxes,
  // only the pairs both have are shown.
  for (size_t i = 0; i < w_.previewChecks.size() && i < s.previewFiles.size(); ++i)
    check(w_.previewChecks[i], s.previewFiles[i]);

  select(w_.bitDepth, s.bitDepth);
  choose(w_.compression, s.compression);
  choose(w_.deghost, s.deghostLevel);
  choose(w_.align, s.alignImages);
  check(w_.alignCrop, s.alignCrop);
  select(w_.colorSpace, s.colorSpace);
  check(w_.keepFocusBlended, s.keepFocusBlended);
  check(w_.wrap360, s.wrap360);
  check(w_.copyMetadata, s.copyMetadata);
  check(w_.reduceHalos, s.reduceHalos);
  check(w_.assignNewBatchID, s.assignNewBatchID);
  choose(w_.rawHighlight, s.rawHighlightMode);
  choose(w_.rawInterpolation, s.rawInterpolation);
  check(w_.rawWhiteBalance, s.rawCameraWhiteBalance);
  check(w_.raw16Bit, s.raw16Bit);
  check(w_.rawHalfSize, s.rawHalfSizePreview);

  w_.levelsCaption->setText(QString::fromStdString(controller_.levelsCaption()));
  w_.curvePlot->update();
  w_.levelsWidget->update();
  // Last, so the enabled and visible rules follow the values just shown.
  refreshRules();
  refreshing_ = false;
}

// Enables and shows widgets by the preset's rules and the iteration count; refresh calls it last,
// and the align combo calls it alone.
void OptionsDialog::refreshRules() {
  const OptionsState& s = controller_.state();
  const PresetRules rules = presetRules(s.fusionPreset);
  w_.curveFrame->setBodyEnabled(rules.curveFrameEnabled);
  w_.focusFrame->setBodyEnabled(rules.focusFrameEnabled);
  w_.alignCrop->setEnabled(alignCropEnabled(s));
  for (QLineEdit* field : w_.weights) field->setEnabled(rules.weightsEditable);
  for (QComboBox* combo : w_.combineModes) combo->setEnabled(rules.weightsEditable);
  for (QWidget* label : w_.weightRowLabels) label->setEnabled(rules.weightsEditable);

  const IterationColumns columns = iterationColumns(s.iterationCount);
  // The six weight fields form three rows of two columns: field row*2 is in the first column and
  // row*2+1 in the second, so row 2 uses fields 4 and 5.
  for (int row = 0; row < 3; ++row) {
    w_.weights[row * 2]->setVisible(columns.firstColumnVisible);
    w_.weights[row * 2 + 1]->setVisible(columns.secondColumnVisible);
  }
  w_.combineModes[0]->setVisible(columns.firstColumnVisible);
  w_.combineModes[1]->setVisible(columns.secondColumnVisible);
  w_.iterationNumber->setVisible(columns.numberHeadingVisible);
  w_.iterationHead[0]->setVisible(columns.numberHeadingVisible);
  w_.iterationHead[1]->setText(QString::fromStdString(columns.secondColumnHead));
}

void OptionsDialog::buildPreviewChecks() {
  // load calls this each time: the old boxes are deleted, which also takes them out of their
  // layout, before one box per image file is added.
  for (QCheckBox* box : w_.previewChecks) delete box;
  w_.previewChecks.clear();
  OptionsController& c = controller_;
  const auto& files = c.config()->imageFiles;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& name = files[i].filename;
    // Shows the part after the last '/': for "a/b/c.tif" that is "c.tif"; with no '/',
    // find_last_of gives npos and npos + 1 wraps to 0, so the whole name is shown.
    auto* box = new QCheckBox(QString::fromStdString(name.substr(name.find_last_of('/') + 1)));
    box->setToolTip(QString::fromStdString(name));
    // The click checks i against previewFiles, whose size need not equal the number of image
    // files.
    connect(box, &QCheckBox::clicked, this, [&c, i](bool on) {
      if (i < c.editableState().previewFiles.size()) c.editableState().previewFiles[i] = on;
    });
    w_.previewFiles->addWidget(box);
    w_.previewChecks.push_back(box);
  }
  // The list scrolls up and down only: as wide as its longest name.
  if (auto* scroll = w_.previewInclude->findChild<QScrollArea*>()) {
    // Activated first so the content's size hint counts the boxes just added.
    scroll->widget()->layout()->activate();
    // The minimum width is the content's width plus the vertical scroll bar's, so the longest name
    // fits without a horizontal scroll bar.
    scroll->setMinimumWidth(scroll->widget()->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
  }
}
