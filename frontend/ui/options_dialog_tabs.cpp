// The options dialog's two tabs: their frames and widgets, built from the
// slider table and bound to the controller by options_dialog_binding.cpp.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "frontend/options_dialog/options_controller.h"
#include "frontend/ui/collapsible_frame.h"
#include "frontend/ui/curve_plot.h"
#include "frontend/ui/levels_widget.h"
#include "frontend/ui/options_builders.h"
#include "frontend/ui/options_widgets.h"
#include "frontend/ui/preview_viewer.h"
#include "frontend/ui/slider_row.h"
#include "frontend/ui/weight_validator.h"

// The left and middle column of the "General Options/Preview" tab: presets,
// iteration weights, autobracketing, pyramid levels and the preview frame.
namespace {

QGroupBox* buildPresets(OptionsWidgets& w) {
  // Each row holds a caption and its tool tip; a row's index becomes its button id, which is the
  // fusionPreset value that refresh selects and refreshRules reads.
  static const char* const kPresets[][2] = {
      {"Exposure blend", "Perform exposure blending only"},
      {"Focus blend", "Perform focus blending only"},
      {"Custom", "User specified fusion parameters"},
      {"Auto blend",
       "Let Orvane decide if images should be focus blended, exposure blended, or a combination"}};
  QGroupBox* box = makeGroup(QStringLiteral("Fusion Mode Presets"));
  auto* layout = new QVBoxLayout(box);
  // The group box owns the button group, which is not a widget; the radio buttons are given their
  // parent through the layout.
  w.preset = new QButtonGroup(box);
  for (int i = 0; i < 4; ++i) {
    auto* option = new QRadioButton(QString::fromLatin1(kPresets[i][0]));
    option->setToolTip(QString::fromLatin1(kPresets[i][1]));
    w.preset->addButton(option, i);
    layout->addWidget(option);
  }
  layout->addStretch();
  return box;
}

QGroupBox* buildWeights(OptionsWidgets& w) {
  static const char* const kRows[][3] = {
      {"Exposure weight:", "Weight assigned to well-exposedness measure",
       "Weight given to exposure during this iteration"},
      {"Contrast weight:", "Weight assigned to contrast (focus) measure",
       "Weight given to contrast (focus) during this iteration"},
      {"Saturation weight:", "Weight assigned to saturation measure",
       "Weight given to saturation during this iteration"}};
  QGroupBox* box = makeGroup(QStringLiteral("Iterations/Weights"));
  w.weightsFrame = box;
  // Grid rows: 0 holds the count, 1 the headings, 2 to 4 the three weights, 5 the combine mode,
  // and row 6 absorbs spare height.
  auto* grid = new QGridLayout(box);
  const QString countTip = QStringLiteral("Specify the number of fusion iterations");
  auto* countLabel = new QLabel(QStringLiteral("Iteration Count:"));
  countLabel->setToolTip(countTip);
  grid->addWidget(countLabel, 0, 0);
  // weightRowLabels gathers the count label, both count buttons, the three row labels and the
  // combine label, seven widgets that refreshRules enables together with the fields.
  w.weightRowLabels.push_back(countLabel);
  w.iterationCount = new QButtonGroup(box);
  auto* countRow = new QHBoxLayout;
  for (int n : {1, 2}) {
    auto* option = new QRadioButton(n == 1 ? QStringLiteral("One") : QStringLiteral("Two"));
    option->setToolTip(countTip);
    // The ids are the counts themselves, 1 and 2, not indices from 0, so refresh selects directly
    // by s.iterationCount.
    w.iterationCount->addButton(option, n);
    countRow->addWidget(option);
    w.weightRowLabels.push_back(option);
  }
  grid->addLayout(countRow, 0, 1, 1, 2);

  w.iterationNumber = makeHeading(QStringLiteral("Iteration Number:"));
  grid->addWidget(w.iterationNumber, 1, 0);
  for (int i = 0; i < 2; ++i) {
    w.iterationHead[i] = makeHeading(i == 0 ? QStringLiteral("One") : QStringLiteral("Two"));
    grid->addWidget(w.iterationHead[i], 1, 1 + i, Qt::AlignHCenter);
  }
  for (int r = 0; r < 3; ++r) {
    auto* label = new QLabel(QString::fromLatin1(kRows[r][0]));
    label->setToolTip(QString::fromLatin1(kRows[r][1]));
    grid->addWidget(label, 2 + r, 0);
    w.weightRowLabels.push_back(label);
    for (int col = 0; col < 2; ++col) {
      auto* field = new QLineEdit;
      field->setToolTip(QString::fromLatin1(kRows[r][2]));
      field->setValidator(new WeightValidator(field));
      // The width follows the field's own font, the width of "Maximum" plus 28 pixels, so it grows
      // with larger fonts.
      field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("Maximum")) + 28);
      // Index row * 2 + column: the contrast row (r = 1) in the second column is index 3.
      w.weights[r * 2 + col] = field;
      grid->addWidget(field, 2 + r, 1 + col);
    }
  }
  auto* combineLabel = new QLabel(QStringLiteral("Combine:"));
  grid->addWidget(combineLabel, 5, 0);
  w.weightRowLabels.push_back(combineLabel);
  for (int col = 0; col < 2; ++col) {
    auto* combo = new QComboBox;
    // Combo index 0 is Average and 1 is Maximum; refresh sets it from the stored index.
    combo->addItems({QStringLiteral("Average"), QStringLiteral("Maximum")});
    combo->setToolTip(QStringLiteral("Laplacian combination mode"));
    w.combineModes[col] = combo;
    grid->addWidget(combo, 5, 1 + col);
  }
  // The empty row 6 takes any extra height, so the rows above stay packed at the top.
  grid->setRowStretch(6, 1);
  return box;
}

QGroupBox* buildAutobracket(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("Autobracket"));
  auto* grid = new QGridLayout(box);
  // The darken and brighten rows take grid rows 0 and 1; the read-only Stops field below is filled
  // by refresh from both slider values.
  addSliderRow(w, OptionSlider::AutobracketDarken, grid, 0, false, owner);
  addSliderRow(w, OptionSlider::AutobracketBrighten, grid, 1, false, owner);
  auto* stops = new QLabel(QStringLiteral("Stops:"));
  w.autobracketText = new QLineEdit;
  w.autobracketText->setReadOnly(true);
  w.autobracketText->setToolTip(QStringLiteral("Autobracketing amount"));
  // The label copies the field's tool tip, so hovering either one shows the same text.
  stops->setToolTip(w.autobracketText->toolTip());
  grid->addWidget(stops, 2, 0);
  grid->addWidget(w.autobracketText, 2, 1);
  return box;
}

QGroupBox* buildPyramidLevels(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("Fusion Pyramid Levels Adjustment"));
  auto* grid = new QGridLayout(box);
  addSliderRow(w, OptionSlider::PyramidLevels, grid, 0, true, owner);
  // The row is looked up in w.sliders by its enum once it has been added, so its caption can be
  // hidden and its value field reshaped.
  SliderRow* row = w.sliders[sliderIndex(OptionSlider::PyramidLevels)];
  row->label()->hide();
  row->valueField()->setToolTip(QStringLiteral("Number of pyramid levels (relative to default)"));
  // The field fits the text "-10 (fewer)" plus 16 pixels in its own font.
  row->valueField()->setFixedWidth(row->valueField()->fontMetrics().horizontalAdvance(
                                       QStringLiteral("-10 (fewer)")) + 16);
  return box;
}

QPushButton* previewButton(const QString& caption, const QString& toolTip, bool narrow) {
  auto* button = new QPushButton(caption);
  button->setToolTip(toolTip);
  // Narrow buttons fit one "<" plus 24 pixels; the Preview button keeps its natural width.
  if (narrow) button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("<")) + 24);
  return button;
}

QGroupBox* buildPreview(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("Preview"));
  w.previewFrame = box;
  // Grid: row 0 holds the image list in column 0 and the viewer in column 1, which takes all extra
  // width and height; row 1 holds the button line across both columns.
  auto* grid = new QGridLayout(box);
  w.previewInclude = makeGroup(QStringLiteral("Images:"));
  w.previewInclude->setToolTip(QStringLiteral("Include/exclude images from preview"));
  // The list scrolls, so many images never make the dialog taller.
  auto* include = new QVBoxLayout(w.previewInclude);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // buildPreviewChecks sets the list's minimum width once the boxes are in.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(0, 0, 0, 0);
  // buildPreviewChecks adds the file boxes to this inner layout; the stretch after it keeps them
  // at the top.
  w.previewFiles = new QVBoxLayout;
  listLayout->addLayout(w.previewFiles);
  listLayout->addStretch();
  scroll->setWidget(list);
  // The frame's own background shows through, as without the scrolling.
  list->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  include->addWidget(scroll);
  grid->addWidget(w.previewInclude, 0, 0);
  w.viewer = new PreviewViewer;
  grid->addWidget(w.viewer, 0, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);

  auto* buttons = new QHBoxLayout;
  w.showConsole = new QCheckBox(QStringLiteral("Show Console"));
  w.showConsole->setToolTip(QStringLiteral("Show Orvane console while Orvane is processing"));
  buttons->addWidget(w.showConsole);
  // Its tool tip says why when it cannot be used (set with the picture).
  w.showGhostMask = new QCheckBox(QStringLiteral("Show ghost mask"));
  // The box starts disabled; showGhostMask enables it once a picture and a usable mask are both
  // present.
  w.showGhostMask->setEnabled(false);
  buttons->addWidget(w.showGhostMask);
  buttons->addStretch();
  // This group is parented to the owner, not to the frame; id 0 is Small/Fast and 1 is Full/Slow.
  w.previewMode = new QButtonGroup(owner);
  const char* const kModes[][2] = {
      {"Small/Fast", "Generate a fast preview using smaller version of images"},
      {"Full/Slow", "Generate a preview using full-sized versions of images"}};
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(QString::fromLatin1(kModes[i][0]));
    option->setToolTip(QString::fromLatin1(kModes[i][1]));
    w.previewMode->addButton(option, i);
    buttons->addWidget(option);
  }
  w.backButton = previewButton(QStringLiteral("<"), QStringLiteral("Show previous preview image (Ctrl-B)"), true);
  w.previewButton = previewButton(QStringLiteral("Preview"), QStringLiteral("Create a preview image"), false);
  w.forwardButton = previewButton(QStringLiteral(">"), QStringLiteral("Show next preview image (Ctrl-F)"), true);
  buttons->addSpacing(6);
  // The order back, Preview, forward here is the same order setPreviewRunning uses for its saved
  // states.
  for (QPushButton* b : {w.backButton, w.previewButton, w.forwardButton}) buttons->addWidget(b);
  grid->addLayout(buttons, 1, 0, 1, 2);
  return box;
}

}  // namespace

QWidget* buildGeneralTab(OptionsWidgets& w, QObject* owner, OptionsController& controller) {
  auto* page = new QWidget;
  // The left column takes all extra width and holds presets and weights side by side, then
  // autobracket, pyramid levels and the preview frame, which takes extra height; the right column
  // has a fixed width.
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  top->addWidget(buildPresets(w));
  // The weights box takes the width left over beside the presets.
  top->addWidget(buildWeights(w), 1);
  left->addLayout(top);
  left->addWidget(buildAutobracket(w, owner));
  left->addWidget(buildPyramidLevels(w, owner));
  left->addWidget(buildPreview(w, owner), 1);
  columns->addLayout(left, 1);
  columns->addWidget(buildRightColumn(w, owner, controller));
  return page;
}

// The right column of the "General Options/Preview" tab: the four
// collapsible frames (curve, focus blending, levels, noise reduction).
namespace {

// Both frames' auto-update boxes share this one caption.
const char* const kAutoUpdate = "Automatically update preview";

QGridLayout* frameGrid(CollapsibleFrame* frame) {
  // The grid is installed on the frame's body, with tight margins and little vertical spacing.
  auto* grid = new QGridLayout(frame->body());
  grid->setContentsMargins(4, 2, 4, 4);
  grid->setVerticalSpacing(2);
  return grid;
}

CollapsibleFrame* buildCurveFrame(OptionsWidgets& w, QObject* owner, OptionsController& controller) {
  auto* frame = new CollapsibleFrame(QStringLiteral("Exposure Weight Curve"));
  QGridLayout* grid = frameGrid(frame);
  auto* axis = new QGridLayout;
  axis->addWidget(new QLabel(QStringLiteral("1.0")), 0, 0, Qt::AlignTop);
  axis->addWidget(new QLabel(QStringLiteral("0.5")), 1, 0, Qt::AlignVCenter);
  axis->addWidget(new QLabel(QStringLiteral("0.0")), 2, 0, Qt::AlignBottom);
  // The plot keeps a pointer to the controller's curve, so the controller has to outlive the plot.
  w.curvePlot = new CurvePlot(&controller.curve());
  // The plot spans rows 0 to 2 and columns 1 to 3, between the y labels in column 0 and the x
  // labels in row 3.
  axis->addWidget(w.curvePlot, 0, 1, 3, 3);
  axis->addWidget(new QLabel(QStringLiteral("0 (Dark)")), 3, 1, Qt::AlignLeft);
  axis->addWidget(new QLabel(QStringLiteral("128 (Midtones)")), 3, 2, Qt::AlignHCenter);
  axis->addWidget(new QLabel(QStringLiteral("255 (Light)")), 3, 3, Qt::AlignRight);
  grid->addLayout(axis, 0, 0, 1, 3);
  int row = 1;
  // row++ hands each slider the next row; after n curve sliders, row is 1 + n, where the check box
  // and then the reset button go.
  for (OptionSlider s : kCurveSliders) addSliderRow(w, s, grid, row++, true, owner);
  // Slot 0 is the curve's auto-update box; refresh ties it to autoPreviewCurve, and slot 1 to
  // autoPreviewLevels.
  w.autoPreview[0] = new QCheckBox(QString::fromLatin1(kAutoUpdate));
  grid->addWidget(w.autoPreview[0], row++, 0, 1, 3);
  addResetButton(w, grid, row, ResetGroup::Curve);
  return frame;
}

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
  // Ids 0 to 2 follow kTimings' order and are what refresh selects through focusNRTiming.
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

CollapsibleFrame* buildLevelsFrame(OptionsWidgets& w, QObject* owner, OptionsController& controller) {
  auto* frame = new CollapsibleFrame(QStringLiteral("Levels / Histogram"));
  // Besides its usual toggle, this frame also opens and closes on a double click.
  frame->setToggleOnDoubleClick(true);
  QGridLayout* grid = frameGrid(frame);
  auto* channels = new QHBoxLayout;
  const char* const kChannels[] = {"Red", "Green", "Blue", "RGB"};
  for (int i = 0; i < 4; ++i) {
    // Box i shows levelsChannels[i]: 0 Red, 1 Green, 2 Blue, 3 RGB.
    w.channels[i] = new QCheckBox(QString::fromLatin1(kChannels[i]));
    channels->addWidget(w.channels[i]);
  }
  grid->addLayout(channels, 0, 0, 1, 3);
  // The levels widget keeps a pointer to the controller it is built with.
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

QWidget* buildRightColumn(OptionsWidgets& w, QObject* owner, OptionsController& controller) {
  // In a scroll area, so the frames never set the window's least height:
  // they collapse to fit it instead, and scroll when even that is too much.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The column is fixed at 344 pixels, and horizontal scrolling is off, so the frames inside have
  // to fit that width.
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
  // The frames stack top to bottom in this order, with a stretch below them so that collapsed
  // frames stay at the top.
  for (CollapsibleFrame* f : {w.curveFrame, w.focusFrame, w.levelsFrame, w.noiseFrame}) layout->addWidget(f);
  layout->addStretch(1);
  scroll->setWidget(column);
  // The tab page shows through, as it does beside the other frames.
  scroll->viewport()->setAutoFillBackground(false);
  column->setAutoFillBackground(false);
  return scroll;
}

// The "Advanced Options" tab: output file options, miscellaneous options
// and the raw converter's options.
namespace {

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

QComboBox* addComboRow(QGridLayout* grid, int row, const QString& label, const QStringList& items) {
  grid->addWidget(new QLabel(label), row, 0);
  auto* combo = new QComboBox;
  // The item order sets the combo indices that refresh stores and selects.
  combo->addItems(items);
  grid->addWidget(combo, row, 1, 1, 2);
  return combo;
}

QCheckBox* addCheckRow(QGridLayout* grid, int row, const QString& text, const QString& toolTip = QString()) {
  auto* box = new QCheckBox(text);
  box->setToolTip(toolTip);
  // The box spans all three columns, as headings and other full-width rows do.
  grid->addWidget(box, row, 0, 1, 3);
  return box;
}

QGroupBox* buildOutput(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("Output File Options:"));
  auto* grid = new QGridLayout(box);
  // Ids: 0 is 8 bit, 1 is 16 bit and 2 is Auto; refresh selects by s.bitDepth.
  w.bitDepth = addOptionRow(grid, 0, QStringLiteral("Tiff Bit Depth:"),
                            {QStringLiteral("8 bit"), QStringLiteral("16 bit"), QStringLiteral("Auto")}, box);
  // Index 0 is LZW, 1 Deflate and 2 None.
  w.compression = addComboRow(grid, 1, QStringLiteral("Tiff Compression:"),
                              {QStringLiteral("LZW"), QStringLiteral("Deflate"), QStringLiteral("None")});
  addSliderRow(w, OptionSlider::JpegQuality, grid, 2, true, owner);
  w.copyMetadata = addCheckRow(
      grid, 3, QStringLiteral("Copy metadata to the result"),
      QStringLiteral("The result keeps the camera, lens, capture date, GPS position and copyright of "
                     "the middle image"));
  addResetButton(w, grid, 4, ResetGroup::Output);
  return box;
}

QGroupBox* buildMisc(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("Miscellaneous Options:"));
  auto* grid = new QGridLayout(box);
  // Rows 0 to 10 run in the order below, ending with the reset button.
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
  // Index 0 is None up to 3 High; refresh sets it from s.deghostLevel.
  w.deghost = addComboRow(grid, 7, QStringLiteral("Remove ghosts (moving objects)"),
                          {QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Medium"),
                           QStringLiteral("High")});
  w.deghost->setToolTip(QStringLiteral(
      "Take people, leaves or water that moved between the frames from one frame only, so they "
      "appear once and without transparent copies"));
  // Index 0 is Off, 1 shift, rotation and scale, and 2 perspective.
  w.align = addComboRow(grid, 8, QStringLiteral("Align images:"),
                        {QStringLiteral("Off"), QStringLiteral("Shift, rotation, scale"),
                         QStringLiteral("Perspective")});
  w.align->setToolTip(QStringLiteral(
      "Line up frames shot by hand before they are blended: shift, rotation and scale, or also "
      "perspective for wide-angle lenses"));
  w.alignCrop = addCheckRow(
      grid, 9, QStringLiteral("Crop to common area"),
      QStringLiteral("Cut the aligned result to the area every frame covers, so no empty borders remain "
                     "(only with alignment)"));
  addResetButton(w, grid, 10, ResetGroup::Misc);
  return box;
}

QGroupBox* buildRaw(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("DCRaw Options"));
  auto* grid = new QGridLayout(box);
  addSliderRow(w, OptionSlider::RawAberrationRed, grid, 0, true, owner);
  addSliderRow(w, OptionSlider::RawAberrationBlue, grid, 1, true, owner);
  addSliderRow(w, OptionSlider::RawNoiseThreshold, grid, 2, true, owner);
  // Each item's index equals the number at the start of its text, 0 to 9.
  w.rawHighlight = addComboRow(
      grid, 3, QStringLiteral("Highlight Recovery:"),
      {QStringLiteral("0: Clip"), QStringLiteral("1: Leave unclipped"), QStringLiteral("2: Blend"),
       QStringLiteral("3: Highlight Recovery (whites)"), QStringLiteral("4: Highlight Recovery"),
       QStringLiteral("5: Highlight Recovery (mix)"), QStringLiteral("6: Highlight Recovery"),
       QStringLiteral("7: Highlight Recovery"), QStringLiteral("8: Highlight Recovery"),
       QStringLiteral("9: Highlight Recovery (colors)")});
  // The indices 0 to 3 likewise match the number prefixes.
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

QWidget* buildAdvancedTab(OptionsWidgets& w, QObject* owner) {
  auto* page = new QWidget;
  // Two columns of equal stretch; the trailing stretches keep the groups at the top of each
  // column.
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  left->addWidget(buildOutput(w, owner));
  left->addWidget(buildMisc(w, owner));
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(buildRaw(w, owner));
  right->addStretch();
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  return page;
}
