// The right column of the "General Options/Preview" tab: the four
// collapsible frames (curve, focus blending, levels, noise reduction).
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "frontend/model/options_controller.h"
#include "frontend/ui/collapsible_frame.h"
#include "frontend/ui/curve_plot.h"
#include "frontend/ui/levels_widget.h"
#include "frontend/ui/options_builders.h"
#include "frontend/ui/options_widgets.h"

namespace {

// One caption shared by the check boxes of the curve and levels frames, autoPreview[0] and [1].
const char* const kAutoUpdate = "Automatically update preview";

// The grid is installed on the frame's body with 4, 2, 4, 4 margins and 2-pixel row spacing, and
// all four frames use it.
QGridLayout* frameGrid(CollapsibleFrame* frame) {
  auto* grid = new QGridLayout(frame->body());
  grid->setContentsMargins(4, 2, 4, 4);
  grid->setVerticalSpacing(2);
  return grid;
}

// Row 0 holds the plot with its axis labels; the curve slider rows follow from row 1, then the
// auto-update box and the reset button.
CollapsibleFrame* buildCurveFrame(OptionsWidgets& w, QObject* owner, OptionsController& controller) {
  auto* frame = new CollapsibleFrame(QStringLiteral("Exposure Weight Curve"));
  QGridLayout* grid = frameGrid(frame);
  auto* axis = new QGridLayout;
  // Column 0 of rows 0 to 2 carries the 1.0, 0.5 and 0.0 marks beside the plot, which spans those
  // rows and columns 1 to 3; row 3 carries the 0, 128 and 255 marks under it.
  axis->addWidget(new QLabel(QStringLiteral("1.0")), 0, 0, Qt::AlignTop);
  axis->addWidget(new QLabel(QStringLiteral("0.5")), 1, 0, Qt::AlignVCenter);
  axis->addWidget(new QLabel(QStringLiteral("0.0")), 2, 0, Qt::AlignBottom);
  // The plot is given the address of the controller's curve rather than a value.
  w.curvePlot = new CurvePlot(&controller.curve());
  axis->addWidget(w.curvePlot, 0, 1, 3, 3);
  axis->addWidget(new QLabel(QStringLiteral("0 (Dark)")), 3, 1, Qt::AlignLeft);
  axis->addWidget(new QLabel(QStringLiteral("128 (Midtones)")), 3, 2, Qt::AlignHCenter);
  axis->addWidget(new QLabel(QStringLiteral("255 (Light)")), 3, 3, Qt::AlignRight);
  grid->addLayout(axis, 0, 0, 1, 3);
  int row = 1;
  // row advances once per slider, so the check box and reset button land just below however many
  // entries kCurveSliders has; with three, they would be rows 4 and 5.
  for (OptionSlider s : kCurveSliders) addSliderRow(w, s, grid, row++, true, owner);
  w.autoPreview[0] = new QCheckBox(QString::fromLatin1(kAutoUpdate));
  grid->addWidget(w.autoPreview[0], row++, 0, 1, 3);
  addResetButton(w, grid, row, ResetGroup::Curve);
  return frame;
}

// Rows here are fixed: heading 0, strength 1, check box 2, levels 3, heading 4, timing buttons 5
// to 7, reset 8.
CollapsibleFrame* buildFocusFrame(OptionsWidgets& w, QObject* owner) {
  auto* frame = new CollapsibleFrame(QStringLiteral("Focus Blend Options"));
  QGridLayout* grid = frameGrid(frame);
  grid->addWidget(makeHeading(QStringLiteral("Highlight/Shadow preservation:"),
                              QStringLiteral("Higher values protect shadows and highlights by reducing the "
                                             "increase in contrast that can result from focus blending")),
                  0, 0, 1, 3);
  addSliderRow(w, OptionSlider::FocusPreservationStrength, grid, 1, true, owner);
  w.focusUpperLevels = new QCheckBox(QStringLiteral("Perform exposure blending on upper levels:"));
  w.focusUpperLevels->setToolTip(QStringLiteral(
      "Perform exposure blending on upper levels of fusion pyramid (helps reduce unwanted brightening)"));
  paintHeading(w.focusUpperLevels);
  grid->addWidget(w.focusUpperLevels, 2, 0, 1, 3);
  addSliderRow(w, OptionSlider::FocusBlendLevels, grid, 3, true, owner);
  grid->addWidget(makeHeading(QStringLiteral("If performing noise reduction, do so:")), 4, 0, 1, 3);
  // Ids 0 to 2 follow kTimings order, so checkedId 2 means during and after.
  w.focusNRTiming = new QButtonGroup(frame);
  const char* const kTimings[] = {"During focus blending", "After focus blending",
                                  "During and after focus blending"};
  for (int i = 0; i < 3; ++i) {
    auto* option = new QRadioButton(QString::fromLatin1(kTimings[i]));
    w.focusNRTiming->addButton(option, i);
    grid->addWidget(option, 5 + i, 0, 1, 3);
  }
  addResetButton(w, grid, 8, ResetGroup::FocusBlend);
  return frame;
}

// This is the only frame here that calls setToggleOnDoubleClick.
CollapsibleFrame* buildLevelsFrame(OptionsWidgets& w, QObject* owner, OptionsController& controller) {
  auto* frame = new CollapsibleFrame(QStringLiteral("Levels / Histogram"));
  frame->setToggleOnDoubleClick(true);
  QGridLayout* grid = frameGrid(frame);
  auto* channels = new QHBoxLayout;
  const char* const kChannels[] = {"Red", "Green", "Blue", "RGB"};
  // w.channels index 0 to 3 is Red, Green, Blue, RGB; these are plain check boxes, not a button
  // group, so nothing here makes one exclude the others.
  for (int i = 0; i < 4; ++i) {
    w.channels[i] = new QCheckBox(QString::fromLatin1(kChannels[i]));
    channels->addWidget(w.channels[i]);
  }
  grid->addLayout(channels, 0, 0, 1, 3);
  // Takes the whole controller, whereas the curve plot takes only its curve.
  w.levelsWidget = new LevelsWidget(&controller);
  grid->addWidget(w.levelsWidget, 1, 0, 1, 3);
  w.levelsCaption = makeHeading(QStringLiteral("Levels"));
  grid->addWidget(w.levelsCaption, 2, 0, 1, 3, Qt::AlignHCenter);
  addSliderRow(w, OptionSlider::LevelsBias, grid, 3, true, owner);
  w.autoPreview[1] = new QCheckBox(QString::fromLatin1(kAutoUpdate));
  grid->addWidget(w.autoPreview[1], 4, 0, 1, 3);
  addResetButton(w, grid, 5, ResetGroup::Levels);
  return frame;
}

// Each enable box heads its three slider rows: luminance at rows 0 to 3, colour at 4 to 7, with
// reset at 8.
CollapsibleFrame* buildNoiseFrame(OptionsWidgets& w, QObject* owner) {
  auto* frame = new CollapsibleFrame(QStringLiteral("Noise Reduction"));
  QGridLayout* grid = frameGrid(frame);
  w.nrLuma = new QCheckBox(QStringLiteral("Enable Luminance Noise Reduction:"));
  w.nrChroma = new QCheckBox(QStringLiteral("Enable Color Noise Reduction:"));
  paintHeading(w.nrLuma);
  paintHeading(w.nrChroma);
  grid->addWidget(w.nrLuma, 0, 0, 1, 3);
  addSliderRow(w, OptionSlider::NrLumaThreshold, grid, 1, true, owner);
  addSliderRow(w, OptionSlider::NrLumaAmount, grid, 2, true, owner);
  addSliderRow(w, OptionSlider::NrLumaLevels, grid, 3, true, owner);
  grid->addWidget(w.nrChroma, 4, 0, 1, 3);
  addSliderRow(w, OptionSlider::NrChromaThreshold, grid, 5, true, owner);
  addSliderRow(w, OptionSlider::NrChromaAmount, grid, 6, true, owner);
  addSliderRow(w, OptionSlider::NrChromaLevels, grid, 7, true, owner);
  addResetButton(w, grid, 8, ResetGroup::NoiseReduction);
  return frame;
}

}  // namespace

// Wraps the four frames in a fixed-width, vertically scrolling column and records both the scroll
// area and each frame in w.
QWidget* buildRightColumn(OptionsWidgets& w, QObject* owner, OptionsController& controller) {
  // In a scroll area, so the frames never set the window's least height:
  // they collapse to fit it instead, and scroll when even that is too much.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // 344 pixels fixes the column's width; the general tab gives all extra width to the left column.
  scroll->setFixedWidth(344);
  w.rightColumn = scroll;
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  w.curveFrame = buildCurveFrame(w, owner, controller);
  w.focusFrame = buildFocusFrame(w, owner);
  w.levelsFrame = buildLevelsFrame(w, owner, controller);
  w.noiseFrame = buildNoiseFrame(w, owner);
  // From top to bottom the order is curve, focus, levels, noise.
  for (CollapsibleFrame* f : {w.curveFrame, w.focusFrame, w.levelsFrame, w.noiseFrame}) layout->addWidget(f);
  // The trailing stretch keeps the frames at the top when collapsed frames leave the column
  // shorter than the viewport.
  layout->addStretch(1);
  scroll->setWidget(column);
  // The tab page shows through, as it does beside the other frames.
  scroll->viewport()->setAutoFillBackground(false);
  column->setAutoFillBackground(false);
  return scroll;
}
