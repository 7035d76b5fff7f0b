// The "Advanced Options" tab: output file options, miscellaneous options
// and the raw converter's options.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "frontend/ui/options_builders.h"
#include "frontend/ui/options_widgets.h"
#include "frontend/ui/slider_row.h"

namespace {

// Each option's id in the group is its index in options, so the checked id gives the chosen
// position: 0 for the first option. The group is parented to groupParent because a button group is
// neither a widget nor a layout item. The tooltip goes on the caption only, and the buttons fill
// columns 1 and 2.
QButtonGroup* addOptionRow(QGridLayout* grid, int row, const QString& label, const QStringList& options,
                           QObject* groupParent, const QString& toolTip = QString()) {
  auto* caption = new QLabel(label);
  caption->setToolTip(toolTip);
  grid->addWidget(caption, row, 0);
  auto* line = new QHBoxLayout;
  auto* group = new QButtonGroup(groupParent);
  for (int i = 0; i < options.size(); ++i) {
    auto* option = new QRadioButton(options[i]);
    group->addButton(option, i);
    line->addWidget(option);
  }
  line->addStretch();
  grid->addLayout(line, row, 1, 1, 2);
  return group;
}

// Item indexes follow the order of items, and the combo box spans columns 1 and 2 beside its
// caption.
QComboBox* addComboRow(QGridLayout* grid, int row, const QString& label, const QStringList& items) {
  grid->addWidget(new QLabel(label), row, 0);
  auto* combo = new QComboBox;
  combo->addItems(items);
  grid->addWidget(combo, row, 1, 1, 2);
  return combo;
}

// The box spans all three columns because its text serves as its caption.
QCheckBox* addCheckRow(QGridLayout* grid, int row, const QString& text, const QString& toolTip = QString()) {
  auto* box = new QCheckBox(text);
  box->setToolTip(toolTip);
  grid->addWidget(box, row, 0, 1, 3);
  return box;
}

// Rows 0 to 4 from top to bottom. Bit depth ids are 0 for 8 bit, 1 for 16 bit and 2 for Auto.
// Compression indexes are 0 for LZW, 1 for Deflate and 2 for None.
QGroupBox* buildOutput(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("Output File Options:"));
  auto* grid = new QGridLayout(box);
  w.bitDepth = addOptionRow(grid, 0, QStringLiteral("Tiff Bit Depth:"),
                            {QStringLiteral("8 bit"), QStringLiteral("16 bit"), QStringLiteral("Auto")}, box);
  w.compression = addComboRow(grid, 1, QStringLiteral("Tiff Compression:"),
                              {QStringLiteral("LZW"), QStringLiteral("Deflate"), QStringLiteral("None")});
  addSliderRow(w, OptionSlider::JpegQuality, grid, 2, true, owner);
  w.copyMetadata = addCheckRow(
      grid, 3, QStringLiteral("Copy metadata to the result"),
      QStringLiteral("The result keeps the camera, lens, capture date, GPS position and copyright of "
                     "the middle image"));
  // The reset button sits on the row after the last option.
  addResetButton(w, grid, 4, ResetGroup::Output);
  return box;
}

// Color space ids are 0 for RGB and 1 for YCbCr. Ghost removal indexes run from 0 (None) to 3
// (High).
QGroupBox* buildMisc(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("Miscellaneous Options:"));
  auto* grid = new QGridLayout(box);
  addSliderRow(w, OptionSlider::Gamma, grid, 0, true, owner);
  addSliderRow(w, OptionSlider::ExposureDiffThreshold, grid, 1, true, owner);
  w.colorSpace = addOptionRow(grid, 2, QStringLiteral("Preferred Processing Color Space:"),
                              {QStringLiteral("RGB"), QStringLiteral("YCbCr")}, box,
                              QStringLiteral("Choose color space used when processing images...note: some "
                                             "operations require a specific color space, and may override "
                                             "this choice"));
  w.keepFocusBlended = addCheckRow(grid, 3, QStringLiteral("Keep focus blended images after first iteration"));
  w.wrap360 = addCheckRow(grid, 4, QStringLiteral("Blend across -180/+180 boundary (for 360 degree images)"));
  w.assignNewBatchID = addCheckRow(
      grid, 5, QStringLiteral("Assign a new batch ID to newly added images"),
      QStringLiteral("If checked, each group of images that are added to main screen are assigned a new batch ID"));
  w.reduceHalos = addCheckRow(
      grid, 6, QStringLiteral("Reduce halos"),
      QStringLiteral("Blend exposures without dark or grey halos around bright lights and windows, "
                     "keeping local detail (takes a little longer)"));
  w.deghost = addComboRow(grid, 7, QStringLiteral("Remove ghosts (moving objects)"),
                          {QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Medium"),
                           QStringLiteral("High")});
  // The tooltip is set on the combo box, because addComboRow keeps no handle on its caption.
  w.deghost->setToolTip(QStringLiteral(
      "Take people, leaves or water that moved between the frames from one frame only, so they "
      "appear once and without transparent copies"));
  addResetButton(w, grid, 8, ResetGroup::Misc);
  return box;
}

// Each highlight recovery index equals the digit that starts its item (0 to 9). Interpolation
// indexes run from 0 (Bilinear) to 3 (AHD).
QGroupBox* buildRaw(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("DCRaw Options"));
  auto* grid = new QGridLayout(box);
  addSliderRow(w, OptionSlider::RawAberrationRed, grid, 0, true, owner);
  addSliderRow(w, OptionSlider::RawAberrationBlue, grid, 1, true, owner);
  addSliderRow(w, OptionSlider::RawNoiseThreshold, grid, 2, true, owner);
  w.rawHighlight = addComboRow(
      grid, 3, QStringLiteral("Highlight Recovery:"),
      {QStringLiteral("0: Clip"), QStringLiteral("1: Leave unclipped"), QStringLiteral("2: Blend"),
       QStringLiteral("3: Highlight Recovery (whites)"), QStringLiteral("4: Highlight Recovery"),
       QStringLiteral("5: Highlight Recovery (mix)"), QStringLiteral("6: Highlight Recovery"),
       QStringLiteral("7: Highlight Recovery"), QStringLiteral("8: Highlight Recovery"),
       QStringLiteral("9: Highlight Recovery (colors)")});
  w.rawInterpolation = addComboRow(grid, 4, QStringLiteral("Interpolation Quality:"),
                                   {QStringLiteral("0: Bilinear (Fast/Worst)"), QStringLiteral("1: VNG"),
                                    QStringLiteral("2: PPD"), QStringLiteral("3: AHD (Slow/Best)")});
  w.rawWhiteBalance = addCheckRow(grid, 5, QStringLiteral("Use camera's whitebalance setting"));
  w.raw16Bit = addCheckRow(grid, 6, QStringLiteral("Create 16 bit output / linear output"));
  w.rawHalfSize = addCheckRow(grid, 7, QStringLiteral("Use half-size image when generating preview"));
  addResetButton(w, grid, 8, ResetGroup::Raw);
  return box;
}

}  // namespace

// Fills the widget handles in w and returns a page without a parent for the caller to own. The two
// columns share the width equally, and each column's stretch keeps its groups at the top.
QWidget* buildAdvancedTab(OptionsWidgets& w, QObject* owner) {
  auto* page = new QWidget;
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  left->addWidget(buildOutput(w, owner));
  left->addWidget(buildMisc(w, owner));
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(buildRaw(w, owner));
  // The stretch pushes the raw group up when the left column is taller.
  right->addStretch();
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  return page;
}
