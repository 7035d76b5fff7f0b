// The left and middle column of the "General Options/Preview" tab: presets,
// iteration weights, autobracketing, pyramid levels and the preview frame.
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

#include "frontend/model/options_controller.h"
#include "frontend/ui/options_builders.h"
#include "frontend/ui/options_widgets.h"
#include "frontend/ui/preview_viewer.h"
#include "frontend/ui/slider_row.h"
#include "frontend/ui/weight_validator.h"

namespace {

// Radio buttons get ids 0 to 3 in table order, so the checked id of w.preset names the row: 2 is
// "Custom", 3 is "Auto blend".
QGroupBox* buildPresets(OptionsWidgets& w) {
  static const char* const kPresets[][2] = {
      {"Exposure blend", "Perform exposure blending only"},
      {"Focus blend", "Perform focus blending only"},
      {"Custom", "User specified fusion parameters"},
      {"Auto blend",
       "Let Orvane decide if images should be focus blended, exposure blended, or a combination"}};
  QGroupBox* box = makeGroup(QStringLiteral("Fusion Mode Presets"));
  auto* layout = new QVBoxLayout(box);
  w.preset = new QButtonGroup(box);
  // The bound 4 must match the rows of kPresets; each entry pairs a caption with its tool tip.
  for (int i = 0; i < 4; ++i) {
    auto* option = new QRadioButton(QString::fromLatin1(kPresets[i][0]));
    option->setToolTip(QString::fromLatin1(kPresets[i][1]));
    w.preset->addButton(option, i);
    layout->addWidget(option);
  }
  layout->addStretch();
  return box;
}

// Label column 0 and iteration columns 1 and 2: row 0 is the count, row 1 the headings, rows 2 to
// 4 the three weights and row 5 the combine mode.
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
  auto* grid = new QGridLayout(box);
  const QString countTip = QStringLiteral("Specify the number of fusion iterations");
  auto* countLabel = new QLabel(QStringLiteral("Iteration Count:"));
  countLabel->setToolTip(countTip);
  grid->addWidget(countLabel, 0, 0);
  // weightRowLabels ends up with seven widgets in this order: the count caption, both count
  // buttons, the three weight captions and the combine caption.
  w.weightRowLabels.push_back(countLabel);
  w.iterationCount = new QButtonGroup(box);
  auto* countRow = new QHBoxLayout;
  // Button ids are the counts themselves, 1 and 2, so checkedId() gives the iteration count
  // without any mapping.
  for (int n : {1, 2}) {
    auto* option = new QRadioButton(n == 1 ? QStringLiteral("One") : QStringLiteral("Two"));
    option->setToolTip(countTip);
    w.iterationCount->addButton(option, n);
    countRow->addWidget(option);
    w.weightRowLabels.push_back(option);
  }
  // Spans columns 1 and 2 so the two buttons sit above both iteration columns.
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
      // Width is the font's advance of "Maximum" plus 28 pixels, so it follows the font in use.
      field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("Maximum")) + 28);
      // The index is r*2+col; contrast in iteration two is r=1, col=1, which gives index 3.
      w.weights[r * 2 + col] = field;
      grid->addWidget(field, 2 + r, 1 + col);
    }
  }
  auto* combineLabel = new QLabel(QStringLiteral("Combine:"));
  grid->addWidget(combineLabel, 5, 0);
  w.weightRowLabels.push_back(combineLabel);
  for (int col = 0; col < 2; ++col) {
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Average"), QStringLiteral("Maximum")});
    combo->setToolTip(QStringLiteral("Laplacian combination mode"));
    w.combineModes[col] = combo;
    grid->addWidget(combo, 5, 1 + col);
  }
  // Row 6 is empty and takes the spare height, so rows 0 to 5 stay packed at the top.
  grid->setRowStretch(6, 1);
  return box;
}

QGroupBox* buildAutobracket(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("Autobracket"));
  auto* grid = new QGridLayout(box);
  // Rows 0 and 1 hold the darken and brighten sliders; the fifth argument is false for both,
  // whereas the pyramid row passes true.
  addSliderRow(w, OptionSlider::AutobracketDarken, grid, 0, false, owner);
  addSliderRow(w, OptionSlider::AutobracketBrighten, grid, 1, false, owner);
  auto* stops = new QLabel(QStringLiteral("Stops:"));
  w.autobracketText = new QLineEdit;
  // Read-only, so it only shows the stops amount; the "Stops:" label reuses the field's tool tip.
  w.autobracketText->setReadOnly(true);
  w.autobracketText->setToolTip(QStringLiteral("Autobracketing amount"));
  stops->setToolTip(w.autobracketText->toolTip());
  grid->addWidget(stops, 2, 0);
  grid->addWidget(w.autobracketText, 2, 1);
  return box;
}

QGroupBox* buildPyramidLevels(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("Fusion Pyramid Levels Adjustment"));
  auto* grid = new QGridLayout(box);
  addSliderRow(w, OptionSlider::PyramidLevels, grid, 0, true, owner);
  // addSliderRow stored the row in w.sliders, so it is read back here to hide its caption and
  // widen its value field.
  SliderRow* row = w.sliders[sliderIndex(OptionSlider::PyramidLevels)];
  row->label()->hide();
  row->valueField()->setToolTip(QStringLiteral("Number of pyramid levels (relative to default)"));
  // Width fits the text "-10 (fewer)" plus 16 pixels in the field's font.
  row->valueField()->setFixedWidth(row->valueField()->fontMetrics().horizontalAdvance(
                                       QStringLiteral("-10 (fewer)")) + 16);
  return box;
}

QPushButton* previewButton(const QString& caption, const QString& toolTip, bool narrow) {
  auto* button = new QPushButton(caption);
  button->setToolTip(toolTip);
  // Narrow buttons are sized to one "<" plus 24 pixels, so back and forward stay small beside
  // "Preview", which keeps its natural width.
  if (narrow) button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("<")) + 24);
  return button;
}

// Row 0 has the image list in column 0 and the viewer in column 1, which takes the spare width and
// height; a row of controls spans both columns below.
QGroupBox* buildPreview(OptionsWidgets& w, QObject* owner) {
  QGroupBox* box = makeGroup(QStringLiteral("Preview"));
  w.previewFrame = box;
  auto* grid = new QGridLayout(box);
  w.previewInclude = makeGroup(QStringLiteral("Images:"));
  w.previewInclude->setToolTip(QStringLiteral("Include/exclude images from preview"));
  // The list scrolls, so many images never make the dialog taller.
  auto* include = new QVBoxLayout(w.previewInclude);
  auto* scroll = new QScrollArea;
  // Resizable, with horizontal scrolling off, the list widget follows the viewport's width and
  // scrolls only vertically.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(0, 0, 0, 0);
  // Left empty here; the per-file check boxes go into this layout, above the stretch added next,
  // which keeps them packed at the top.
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
  // Disabled from the start; nothing in this builder enables it.
  w.showGhostMask->setEnabled(false);
  buttons->addWidget(w.showGhostMask);
  buttons->addStretch();
  // Parented to owner rather than to the box, unlike the button groups in the other builders of
  // this file.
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
  // Added after a 6-pixel gap, in back, Preview, forward order, to the right of the stretch.
  for (QPushButton* b : {w.backButton, w.previewButton, w.forwardButton}) buttons->addWidget(b);
  grid->addLayout(buttons, 1, 0, 1, 2);
  return box;
}

}  // namespace

// Builds the page, filling w as each section is made: a left column with presets beside weights,
// then autobracket, pyramid levels and the preview, and the right column from buildRightColumn
// beside it.
QWidget* buildGeneralTab(OptionsWidgets& w, QObject* owner, OptionsController& controller) {
  auto* page = new QWidget;
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  top->addWidget(buildPresets(w));
  top->addWidget(buildWeights(w), 1);
  left->addLayout(top);
  left->addWidget(buildAutobracket(w, owner));
  left->addWidget(buildPyramidLevels(w, owner));
  // Stretch 1 gives the preview frame the left column's spare height; the sections above keep
  // their natural size.
  left->addWidget(buildPreview(w, owner), 1);
  // Only the left column stretches; the right column's width is fixed by buildRightColumn.
  columns->addLayout(left, 1);
  columns->addWidget(buildRightColumn(w, owner, controller));
  return page;
}
