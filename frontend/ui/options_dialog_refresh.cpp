// Shows the controller's state in the options dialog's widgets. Signals
// are blocked while values are set, so nothing set here counts as the
// user's action.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "frontend/model/fusion_presets.h"
#include "frontend/model/option_texts.h"
#include "frontend/model/orvane_config.h"
#include "frontend/ui/collapsible_frame.h"
#include "frontend/ui/curve_plot.h"
#include "frontend/ui/levels_widget.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/slider_row.h"

namespace {

void check(QAbstractButton* button, bool on) {
  // The blocker restores the button's earlier blocking state when it goes out of scope, so no
  // click or toggle handler sees this change.
  const QSignalBlocker block(button);
  button->setChecked(on);
}

void select(QButtonGroup* group, int id) {
  // An id with no button leaves the group as it was; checking a button in an exclusive group
  // unchecks the others.
  if (QAbstractButton* b = group->button(id)) check(b, true);
}

void choose(QComboBox* combo, int index) {
  const QSignalBlocker block(combo);
  combo->setCurrentIndex(index);
}

void showText(QLineEdit* field, const std::string& text) {
  const QString t = QString::fromStdString(text);
  // Text is set only when it differs, so an unchanged field keeps its cursor and selection;
  // setText emits textChanged but not textEdited.
  if (field->text() != t) field->setText(t);
}

}  // namespace

void OptionsDialog::refresh() {
  // refreshing_ stays true for the whole pass, including refreshRules at the end.
  refreshing_ = true;
  const OptionsState& s = controller_.state();
  for (size_t i = 0; i < kOptionSliderCount; ++i) {
    // The loop index is cast to OptionSlider, so w_.sliders and s.sliders must follow the enum's
    // order.
    const auto id = static_cast<OptionSlider>(i);
    w_.sliders[i]->show(s.sliders[i], QString::fromStdString(sliderValueText(id, s.sliders[i])));
  }
  showText(w_.autobracketText, autobracketText(s.slider(OptionSlider::AutobracketDarken),
                                               s.slider(OptionSlider::AutobracketBrighten)));
  select(w_.preset, s.fusionPreset);
  select(w_.iterationCount, s.iterationCount);
  // The six fields are indexed row * 2 + column, as buildWeights lays them out.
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
  // Only as many boxes as both lists share are set; any extra boxes keep their state.
  for (size_t i = 0; i < w_.previewChecks.size() && i < s.previewFiles.size(); ++i)
    check(w_.previewChecks[i], s.previewFiles[i]);

  select(w_.bitDepth, s.bitDepth);
  choose(w_.compression, s.compression);
  choose(w_.deghost, s.deghostLevel);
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
  // The plot and the levels widget only repaint; they read their data from the controller
  // themselves.
  w_.curvePlot->update();
  w_.levelsWidget->update();
  refreshRules();
  refreshing_ = false;
}

void OptionsDialog::refreshRules() {
  const OptionsState& s = controller_.state();
  // The rules follow the preset id, 0 to 3 in buildPresets' order: exposure, focus, custom and
  // auto blend.
  const PresetRules rules = presetRules(s.fusionPreset);
  w_.curveFrame->setBodyEnabled(rules.curveFrameEnabled);
  w_.focusFrame->setBodyEnabled(rules.focusFrameEnabled);
  for (QLineEdit* field : w_.weights) field->setEnabled(rules.weightsEditable);
  for (QComboBox* combo : w_.combineModes) combo->setEnabled(rules.weightsEditable);
  for (QWidget* label : w_.weightRowLabels) label->setEnabled(rules.weightsEditable);

  const IterationColumns columns = iterationColumns(s.iterationCount);
  for (int row = 0; row < 3; ++row) {
    // Even indices form the first iteration's column and odd ones the second, for each of the
    // three weight rows.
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
  // The old boxes are deleted before new ones are built, so the list never holds a box for a file
  // that has been removed.
  for (QCheckBox* box : w_.previewChecks) delete box;
  w_.previewChecks.clear();
  OptionsController& c = controller_;
  const auto& files = c.config()->imageFiles;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& name = files[i].filename;
    // find_last_of gives npos when there is no '/', and npos + 1 wraps to 0, so the whole name is
    // shown; "dir/a.tif" shows "a.tif".
    auto* box = new QCheckBox(QString::fromStdString(name.substr(name.find_last_of('/') + 1)));
    box->setToolTip(QString::fromStdString(name));
    // Each box captures its index and the controller; the bound check skips the write when
    // previewFiles is shorter than the list.
    connect(box, &QCheckBox::clicked, this, [&c, i](bool on) {
      if (i < c.editableState().previewFiles.size()) c.editableState().previewFiles[i] = on;
    });
    w_.previewFiles->addWidget(box);
    w_.previewChecks.push_back(box);
  }
  // The list scrolls up and down only: as wide as its longest name.
  if (auto* scroll = w_.previewInclude->findChild<QScrollArea*>()) {
    // The layout is activated first, so the size hint already counts the boxes just added.
    scroll->widget()->layout()->activate();
    scroll->setMinimumWidth(scroll->widget()->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
  }
}
