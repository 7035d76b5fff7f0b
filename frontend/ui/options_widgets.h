// The widgets of the options dialog that show a value, gathered so the tab
// builders can create them and the dialog can bind them.
#pragma once

#include <array>
#include <vector>

#include "frontend/options_dialog/option_resets.h"
#include "frontend/options_dialog/option_sliders.h"

class CollapsibleFrame;
class CurvePlot;
class LevelsWidget;
class PreviewViewer;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class SliderRow;

struct OptionsWidgets {
  std::array<SliderRow*, kOptionSliderCount> sliders{};
  QLineEdit* autobracketText = nullptr;

  QButtonGroup* preset = nullptr;
  QButtonGroup* iterationCount = nullptr;  // ids 1 and 2
  QGroupBox* weightsFrame = nullptr;
  QLabel* iterationNumber = nullptr;           // "Iteration Number:"
  std::array<QLabel*, 2> iterationHead{};      // "One", "Two"
  std::array<QLineEdit*, 6> weights{};         // exposure 1, 2, contrast 1, 2, saturation 1, 2
  std::array<QComboBox*, 2> combineModes{};
  std::vector<QWidget*> weightRowLabels;       // the row captions and the "Iteration Count:" row

  QGroupBox* previewFrame = nullptr;
  QGroupBox* previewInclude = nullptr;         // "Images:"
  QVBoxLayout* previewFiles = nullptr;         // holds one check box per file
  std::vector<QCheckBox*> previewChecks;
  PreviewViewer* viewer = nullptr;
  QCheckBox* showConsole = nullptr;
  QCheckBox* showGhostMask = nullptr;          // "Show ghost mask"
  QButtonGroup* previewMode = nullptr;         // ids 0 "Small/Fast", 1 "Full/Slow"
  QPushButton* previewButton = nullptr;
  QPushButton* backButton = nullptr;           // "<"
  QPushButton* forwardButton = nullptr;        // ">"

  CollapsibleFrame* curveFrame = nullptr;
  CollapsibleFrame* focusFrame = nullptr;
  CollapsibleFrame* levelsFrame = nullptr;
  CollapsibleFrame* noiseFrame = nullptr;
  QScrollArea* rightColumn = nullptr;       // holds the four frames
  CurvePlot* curvePlot = nullptr;
  LevelsWidget* levelsWidget = nullptr;
  QLabel* levelsCaption = nullptr;
  std::array<QCheckBox*, 2> autoPreview{};     // curve, levels
  std::array<QCheckBox*, 4> channels{};        // Red, Green, Blue, RGB
  QCheckBox* focusUpperLevels = nullptr;
  QButtonGroup* focusNRTiming = nullptr;
  QCheckBox* nrLuma = nullptr;
  QCheckBox* nrChroma = nullptr;

  QButtonGroup* bitDepth = nullptr;
  QComboBox* compression = nullptr;
  QComboBox* deghost = nullptr;  // "None", "Low", "Medium", "High"
  QComboBox* align = nullptr;    // "Off", "Shift, rotation, scale", "Perspective"
  QCheckBox* alignCrop = nullptr;  // "Crop to common area"
  QButtonGroup* colorSpace = nullptr;
  QCheckBox* keepFocusBlended = nullptr;
  QCheckBox* wrap360 = nullptr;
  QCheckBox* copyMetadata = nullptr;
  QCheckBox* reduceHalos = nullptr;
  QCheckBox* assignNewBatchID = nullptr;
  QComboBox* rawHighlight = nullptr;
  QComboBox* rawInterpolation = nullptr;
  QCheckBox* rawWhiteBalance = nullptr;
  QCheckBox* raw16Bit = nullptr;
  QCheckBox* rawHalfSize = nullptr;

  std::vector<std::pair<QPushButton*, ResetGroup>> resetButtons;
};
