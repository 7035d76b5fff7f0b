// The options dialog with its real widgets on the offscreen platform:
// presets and frames, OK against Escape, one dialog at a time, the
// history keys, slider releases, the curve and levels widgets, and
// screenshots of both tabs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "frontend/options_dialog/levels_markers.h"
#include "frontend/options_dialog/option_texts.h"
#include "frontend/config/orvane_config.h"
#include "frontend/main_window/list_check_sync.h"
#include "frontend/ui/collapsible_frame.h"
#include "frontend/ui/curve_plot.h"
#include "frontend/ui/levels_widget.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/options_dialog_launcher.h"
#include "frontend/ui/slider_row.h"
#include "frontend/batch/image_list.h"
#include "tests/frontend/hook_capture.h"

namespace {

// Maps an OptionSlider to its entry in the dialog's slider rows and returns that row's QSlider.
QSlider* slider(OptionsDialog& d, OptionSlider s) { return d.widgets().sliders[sliderIndex(s)]->slider(); }

// Runs pending events so that layout, resize and collapse changes have taken effect before a test
// checks them.
void settle() { QCoreApplication::processEvents(); }

// Shows first, then resizes, so the size applies to a visible dialog and its frames react to the
// new height after settle().
void showAt(OptionsDialog& d, int width, int height) {
  d.show();
  d.resize(width, height);
  settle();
}

// Returns the first push button whose text matches exactly, or nullptr when none does.
QPushButton* dialogButton(OptionsDialog& d, const QString& text) {
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// The global position is derived from the widget, so handlers that use either position agree. The
// button argument is always LeftButton, while buttons gives the buttons still held, so callers
// pass NoButton for a release.
void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Each name becomes one ImageFile in batch 1. This is enough for the dialog to build one preview
// check per file.
std::shared_ptr<OrvaneConfig> configWithFiles(std::initializer_list<const char*> names) {
  auto config = std::make_shared<OrvaneConfig>();
  for (const char* name : names) {
    ImageFile f;
    f.filename = name;
    f.batchID = 1;
    config->imageFiles.push_back(f);
  }
  return config;
}

// Choosing the focus preset collapses and disables the curve frame and opens and enables the focus
// frame. It also flips which auto-preview box is enabled and shows 1 in weights[3]. With one
// iteration, the first weight column is hidden. Going back to the exposure preset swaps the two
// frames again.
TEST(OptionsDialog, FocusPresetDisablesAndCollapsesTheCurveFrame) {
  OptionsDialog d;
  showAt(d, 1000, 1000);
  const OptionsWidgets& w = d.widgets();
  EXPECT_FALSE(w.curveFrame->isCollapsed());
  QTest::mouseClick(w.preset->button(PRESET_FOCUS), Qt::LeftButton);
  settle();
  EXPECT_EQ(d.controller().state().fusionPreset, PRESET_FOCUS);
  EXPECT_TRUE(w.curveFrame->isCollapsed());
  EXPECT_FALSE(w.curveFrame->body()->isEnabled());
  EXPECT_FALSE(w.focusFrame->isCollapsed());
  EXPECT_TRUE(w.focusFrame->body()->isEnabled());
  EXPECT_TRUE(w.autoPreview[1]->isEnabled());
  EXPECT_FALSE(w.autoPreview[0]->isEnabled());
  EXPECT_EQ(w.weights[3]->text(), "1");
  EXPECT_FALSE(w.weights[0]->isVisible()) << "one iteration: first column hidden";
  EXPECT_EQ(w.iterationHead[1]->text(), "");

  QTest::mouseClick(w.preset->button(PRESET_EXPOSURE), Qt::LeftButton);
  settle();
  EXPECT_FALSE(w.curveFrame->isCollapsed());
  EXPECT_TRUE(w.focusFrame->isCollapsed());
  EXPECT_FALSE(w.focusFrame->body()->isEnabled());
}

// The dialog is shrunk in 10 px steps from 1200 down to 300. The loop records the height at which
// each frame first collapses and stops as soon as the levels frame collapses. Noise must collapse
// at a greater height than levels, and growing the dialog back to 1200 must reopen both.
TEST(OptionsDialog, LowWindowCollapsesNoiseFirstThenLevels) {
  OptionsDialog d;
  d.controller().selectPreset(PRESET_EXPOSURE);
  showAt(d, 1000, 1200);
  const OptionsWidgets& w = d.widgets();
  ASSERT_FALSE(w.noiseFrame->isCollapsed());
  ASSERT_FALSE(w.levelsFrame->isCollapsed());
  int noiseGone = 0, levelsGone = 0;
  for (int h = 1200; h >= 300 && levelsGone == 0; h -= 10) {
    d.resize(1000, h);
    settle();
    if (!noiseGone && w.noiseFrame->isCollapsed()) noiseGone = h;
    if (!levelsGone && w.levelsFrame->isCollapsed()) levelsGone = h;
    if (levelsGone) {
      // Once the levels frame has collapsed, the noise frame must already be collapsed at that
      // same height.
      EXPECT_TRUE(w.noiseFrame->isCollapsed()) << h;
    }
  }
  EXPECT_GT(noiseGone, levelsGone);
  EXPECT_GT(levelsGone, 0);
  d.resize(1000, 1200);
  settle();
  EXPECT_FALSE(w.noiseFrame->isCollapsed()) << "enlarging expands it again";
  EXPECT_FALSE(w.levelsFrame->isCollapsed());
}

// A release on the caption toggles the levels frame, and a release on its arrow toggles it back. A
// double click near the frame's bottom edge toggles it again, while a double click on the noise
// frame leaves that frame as it was.
TEST(OptionsDialog, CaptionClickTogglesAFrame) {
  OptionsDialog d;
  showAt(d, 1000, 800);
  CollapsibleFrame* levels = d.widgets().levelsFrame;
  const bool before = levels->isCollapsed();
  const bool noiseBefore = d.widgets().noiseFrame->isCollapsed();
  EXPECT_EQ(levels->caption()->toolTip(), "Click to Expand/Collapse Frame");
  sendMouse(levels->caption(), QEvent::MouseButtonRelease, QPointF(5, 5), Qt::NoButton);
  EXPECT_NE(levels->isCollapsed(), before);
  // After the first toggle, the body is visible exactly when the frame started out collapsed.
  EXPECT_EQ(levels->body()->isVisibleTo(levels), before);
  sendMouse(levels->arrow(), QEvent::MouseButtonRelease, QPointF(2, 2), Qt::NoButton);
  EXPECT_EQ(levels->isCollapsed(), before);
  sendMouse(levels, QEvent::MouseButtonDblClick, QPointF(3, levels->height() - 3), Qt::LeftButton);
  EXPECT_NE(levels->isCollapsed(), before) << "a double click on the levels frame toggles it";
  sendMouse(d.widgets().noiseFrame, QEvent::MouseButtonDblClick, QPointF(3, 3), Qt::LeftButton);
  EXPECT_EQ(d.widgets().noiseFrame->isCollapsed(), noiseBefore) << "only the levels frame";
}

TEST(OptionsDialog, CaptionTurnsGreyUnderTheMouse) {
  OptionsDialog d;
  showAt(d, 1000, 800);
  QLabel* caption = d.widgets().curveFrame->caption();
  QWidget* bar = caption->parentWidget();
  // The colour is read from the caption's parent bar, not from the label. It is 192,192,255 at
  // rest, 224,224,224 while the pointer is over the caption, and back to the rest colour after
  // Leave.
  EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(192, 192, 255));
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(caption, &enter);
  EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(224, 224, 224));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(caption, &leave);
  EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(192, 192, 255));
}

TEST(OptionsDialog, EscapeClosesWithoutApplying) {
  auto config = std::make_shared<OrvaneConfig>();
  OptionsDialog d;
  d.load(config);
  showAt(d, 1000, 800);
  slider(d, OptionSlider::JpegQuality)->setValue(40);
  // The slider change reaches the controller's state immediately, but only OK would copy it into
  // the config. After Escape the config keeps its default of 90.
  EXPECT_EQ(d.controller().state().slider(OptionSlider::JpegQuality), 40);
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(config->jpegQuality, 90);
}

// The launcher opens the dialog under a stand-alone parent. onAccepted copies the config's
// useInPreview flags into the list's check marks, so unticking the second preview file and
// pressing OK unchecks list row 1 but not row 0.
TEST(OptionsDialog, OkAppliesAndSyncsTheListCheckMarks) {
  ImageList list;
  list.add({"/p/a.jpg", 1, true, {}});
  list.add({"/p/b.jpg", 1, true, {}});
  auto config = configWithFiles({"/p/a.jpg", "/p/b.jpg"});
  QWidget mainWindow;
  OptionsDialogLauncher launcher(&mainWindow);
  int accepted = 0;
  launcher.onAccepted = [&](const std::shared_ptr<OrvaneConfig>& c) {
    ++accepted;
    syncListCheckMarks(*c, list);
  };
  OptionsDialog* d = launcher.show(config);
  ASSERT_EQ(d->widgets().previewChecks.size(), 2u);
  EXPECT_TRUE(d->widgets().previewChecks[1]->isChecked());
  QTest::mouseClick(d->widgets().previewChecks[1], Qt::LeftButton, {}, QPoint(6, 6));
  // The gamma slider counts in tenths: 30 is stored as 3.0f in the config.
  slider(*d, OptionSlider::Gamma)->setValue(30);
  QTest::mouseClick(dialogButton(*d, "OK"), Qt::LeftButton);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(config->imageFiles[1].useInPreview, 0);
  EXPECT_EQ(config->gamma, 3.0f);
  EXPECT_TRUE(list.row(0).checked);
  EXPECT_FALSE(list.row(1).checked);
  // Delivers the pending deferred deletes so the dialog closed by OK is destroyed before the
  // launcher is asked for it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(launcher.dialog(), nullptr) << "closing discards the dialog";
}

TEST(OptionsDialog, GhostRemovalChoiceShowsAndApplies) {
  QWidget mainWindow;
  OptionsDialogLauncher launcher(&mainWindow);
  auto config = std::make_shared<OrvaneConfig>();
  config->deghostLevel = 1;
  OptionsDialog* d = launcher.show(config);
  // The combo holds four levels, from "None" at index 0 to "High" at index 3. It opens at the
  // config's deghostLevel of 1.
  QComboBox* ghosts = d->widgets().deghost;
  ASSERT_NE(ghosts, nullptr);
  ASSERT_EQ(ghosts->count(), 4);
  EXPECT_EQ(ghosts->itemText(0), "None");
  EXPECT_EQ(ghosts->itemText(3), "High");
  EXPECT_EQ(ghosts->currentIndex(), 1);
  bool labelled = false;
  for (QLabel* label : d->findChildren<QLabel*>())
    labelled = labelled || label->text() == "Remove ghosts (moving objects)";
  EXPECT_TRUE(labelled);
  ghosts->setCurrentIndex(3);
  // setCurrentIndex alone does not emit activated, the signal a user's choice sends, so the test
  // emits it to get the same effect before OK stores level 3.
  emit ghosts->activated(3);  // as a choice from the list
  QTest::mouseClick(dialogButton(*d, "OK"), Qt::LeftButton);
  EXPECT_EQ(config->deghostLevel, 3);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(OptionsDialog, ReduceHalosIsOnInAFreshConfigurationAndOkStoresItOff) {
  auto config = std::make_shared<OrvaneConfig>();
  QWidget mainWindow;
  OptionsDialogLauncher launcher(&mainWindow);
  OptionsDialog* d = launcher.show(config);
  // A fresh config starts with reduceHalos on. Unticking updates the controller state, and OK
  // stores the flag off, which also drops --halo-free from the config's misc command.
  QCheckBox* box = d->widgets().reduceHalos;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Reduce halos");
  EXPECT_FALSE(box->toolTip().isEmpty());
  EXPECT_TRUE(box->isChecked());
  box->click();
  EXPECT_FALSE(d->controller().state().reduceHalos);
  QTest::mouseClick(dialogButton(*d, "OK"), Qt::LeftButton);
  EXPECT_FALSE(config->reduceHalos);
  EXPECT_EQ(config->getMiscCommand().find("--halo-free"), std::string::npos);
}

TEST(OptionsDialog, ConfigureAgainRaisesTheSameDialogAndRereads) {
  QWidget mainWindow;
  OptionsDialogLauncher launcher(&mainWindow);
  auto config = std::make_shared<OrvaneConfig>();
  OptionsDialog* first = launcher.show(config);
  config->jpegQuality = 12;
  // A second show with the same config raises the first dialog instead of making another, and
  // reloads the config: the quality of 12 set in between appears on the slider.
  OptionsDialog* second = launcher.show(config);
  EXPECT_EQ(first, second);
  EXPECT_EQ(mainWindow.findChildren<OptionsDialog*>().size(), 1);
  EXPECT_EQ(slider(*second, OptionSlider::JpegQuality)->value(), 12);
  second->reject();
}

TEST(OptionsDialog, HistoryKeysAreWiredAndInert) {
  OptionsDialog d;
  showAt(d, 1000, 800);
  // Ctrl+B and Ctrl+F are bound to the previous and next preview actions.
  EXPECT_EQ(d.previousPreviewAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
  EXPECT_EQ(d.nextPreviewAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  const OptionsState before = d.controller().state();
  int triggered = 0;
  QObject::connect(d.previousPreviewAction(), &QAction::triggered, [&] { ++triggered; });
  QObject::connect(d.nextPreviewAction(), &QAction::triggered, [&] { ++triggered; });
  // Both actions fire, but neither changes the sliders or the preset, and the dialog stays open.
  d.previousPreviewAction()->trigger();
  d.nextPreviewAction()->trigger();
  EXPECT_EQ(triggered, 2);
  EXPECT_EQ(d.controller().state().sliders, before.sliders);
  EXPECT_EQ(d.controller().state().fusionPreset, before.fusionPreset);
  EXPECT_TRUE(d.isVisible());
}

TEST(OptionsDialog, GrooveClickStartsAPreviewAndLoadingDoesNot) {
  OptionsDialog d;
  int previews = 0;
  // The preview request only counts calls. Loading a config with auto-preview on for the curve
  // must not request one.
  d.controller().setPreviewRequest([&] { ++previews; });
  auto config = std::make_shared<OrvaneConfig>();
  config->autoPreviewCurve = 1;
  config->curveBrightness = 2;
  d.load(config);
  showAt(d, 1000, 1200);
  EXPECT_EQ(previews, 0);
  QSlider* s = slider(d, OptionSlider::CurveContrast);
  ASSERT_TRUE(s->isVisible());
  const QPointF groove(s->width() - 3, 6);  // on the groove, above the tick marks
  // The press lands on the groove near the right end, so the slider moves without its handle being
  // dragged. The release requests exactly one preview, and the value field shows the text
  // sliderValueText gives for the new value.
  sendMouse(s, QEvent::MouseButtonPress, groove, Qt::LeftButton);
  sendMouse(s, QEvent::MouseButtonRelease, groove, Qt::NoButton);
  EXPECT_GT(s->value(), 0);
  EXPECT_EQ(d.controller().state().slider(OptionSlider::CurveContrast), s->value());
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(d.widgets().sliders[sliderIndex(OptionSlider::CurveContrast)]->valueField()->text().toStdString(),
            sliderValueText(OptionSlider::CurveContrast, s->value()));
}

TEST(OptionsDialog, TooExtremeCurveShowsTheErrorAndResets) {
  // Created before the dialog so the captured message texts are collected while the dialog exists.
  MessageBoxCapture boxes;
  OptionsDialog d;
  showAt(d, 1000, 1200);
  for (OptionSlider s : {OptionSlider::CurveBrightness, OptionSlider::CurveContrast, OptionSlider::CurveShadows})
    slider(d, s)->setValue(50);
  // Setting the three curve sliders to 50 produces a single error box whose text starts with
  // "Error -20000" (rfind at 0 checks the prefix). The curve is then reset, with brightness at 0
  // and floor shadow at 1.
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("Error -20000", 0), 0u);
  EXPECT_EQ(slider(d, OptionSlider::CurveBrightness)->value(), 0);
  EXPECT_EQ(slider(d, OptionSlider::CurveFloorShadow)->value(), 1);
}

TEST(OptionsDialog, CurveReadoutUnderThePointer) {
  OptionsDialog d;
  showAt(d, 1000, 1200);
  CurvePlot* plot = d.widgets().curvePlot;
  // With the pointer at the plot's right edge, the tooltip shows the curve's x and weight there.
  sendMouse(plot, QEvent::MouseMove, QPointF(plot->width(), 5), Qt::NoButton);
  EXPECT_EQ(plot->toolTip(), "x=255, weight=0.01807");
}

TEST(OptionsDialog, DraggingAMarkerPastItsNeighbourResetsTheLevels) {
  OptionsDialog d;
  showAt(d, 1000, 1200);
  LevelsWidget* lw = d.widgets().levelsWidget;
  // A bias of 100 moves the levels away from their defaults before the markers are dragged.
  slider(d, OptionSlider::LevelsBias)->setValue(100);
  // White marker 40 px to the left.
  QPointF white = lw->markerRect(MARKER_WHITE).center();
  sendMouse(lw, QEvent::MouseButtonPress, white, Qt::LeftButton);
  sendMouse(lw, QEvent::MouseMove, white - QPointF(40, 0), Qt::LeftButton);
  sendMouse(lw, QEvent::MouseButtonRelease, white - QPointF(40, 0), Qt::NoButton);
  // Dragging the white marker 40 px left lowers the white point below 0.95, so the caption no
  // longer shows the default levels.
  EXPECT_LT(d.controller().state().levels.whitePoint, 0.95f);
  EXPECT_NE(d.widgets().levelsCaption->text(), "Adjustment: Black=0    Stops=1.00    White=255");
  // Black marker past the mid marker.
  QPointF black = lw->markerRect(MARKER_BLACK).center();
  sendMouse(lw, QEvent::MouseButtonPress, black, Qt::LeftButton);
  sendMouse(lw, QEvent::MouseMove, QPointF(lw->width() - 2, black.y()), Qt::LeftButton);
  sendMouse(lw, QEvent::MouseButtonRelease, QPointF(lw->width() - 2, black.y()), Qt::NoButton);
  // Dragging the black marker to the right edge, past the mid marker, resets the levels: the
  // caption shows the defaults again and the bias slider returns to 0.
  EXPECT_EQ(d.widgets().levelsCaption->text(), "Adjustment: Black=0    Stops=1.00    White=255");
  EXPECT_EQ(slider(d, OptionSlider::LevelsBias)->value(), 0);
}

TEST(OptionsDialog, ManyImagesScrollInsteadOfMakingTheDialogTaller) {
  OptionsDialog d;
  d.load(configWithFiles({"/photos/a.jpg"}));
  settle();
  // The minimum height hint with one image is the baseline. With 16 images it must not be greater,
  // so the preview list scrolls instead of growing the dialog.
  const int oneImage = d.minimumSizeHint().height();
  std::vector<std::string> names;
  for (int i = 1; i <= 16; ++i) names.push_back("/photos/bracket_" + std::to_string(i) + ".jpg");
  auto config = std::make_shared<OrvaneConfig>();
  for (const std::string& n : names) {
    ImageFile f;
    f.filename = n;
    f.batchID = 1;
    config->imageFiles.push_back(f);
  }
  d.load(config);
  settle();
  ASSERT_EQ(d.widgets().previewChecks.size(), 16u);
  EXPECT_LE(d.minimumSizeHint().height(), oneImage);
  // Every name is readable: the list is as wide as its longest name.
  showAt(d, 980, 760);
  QCheckBox* last = d.widgets().previewChecks.back();
  // The last check box is at least as wide as its size hint, so its file name is not cut off.
  EXPECT_GE(last->width(), last->sizeHint().width());
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  const QPixmap shot = d.grab();
  // The screenshot name carries the device pixel ratio, so runs at different scales write separate
  // files.
  EXPECT_TRUE(shot.save(QStringLiteral("%1/options_many_images_x%2.png").arg(SCREENSHOT_DIR).arg(shot.devicePixelRatio())));
}

TEST(OptionsDialog, AStoredSizeLargerThanTheScreenIsFittedToIt) {
  auto config = configWithFiles({"/photos/a.jpg"});
  // The stored size of 5000x4000 is larger than the screen, and the stored position lies right of
  // and above the screen's top-left.
  config->configWidth = 5000;
  config->configHeight = 4000;
  config->configLeft = 3000;
  config->configTop = -200;
  OptionsDialog d;
  d.load(config);
  d.show();
  settle();
  const QRect area = d.screen()->availableGeometry();
  const QRect frame = d.frameGeometry();
  // Never larger than the screen, unless the dialog cannot be made smaller.
  EXPECT_LE(d.width(), std::max(area.width(), d.minimumSizeHint().width()));
  EXPECT_LE(d.height(), std::max(area.height(), d.minimumSizeHint().height()));
  EXPECT_LT(frame.height(), 4000);
  EXPECT_GE(frame.left(), area.left());
  EXPECT_GE(frame.top(), area.top());
}

TEST(OptionsDialog, WeightFieldsRefuseTextThatIsNoNumber) {
  auto config = configWithFiles({"/photos/a.jpg"});
  config->fusionPreset = PRESET_CUSTOM;
  // The custom preset keeps the weight fields enabled so they can be typed into.
  config->setWeightParams(0, 1.0f, 0.5f, 0.25f, 0);
  OptionsDialog d;
  d.load(config);
  showAt(d, 980, 760);
  QLineEdit* exposure2 = d.widgets().weights[1];
  ASSERT_TRUE(exposure2->isEnabled());
  exposure2->clear();
  // Typing "abc" into the cleared field leaves it empty. "2,5x" keeps "2,5": the comma is taken as
  // the decimal mark and the trailing letter is refused.
  QTest::keyClicks(exposure2, QStringLiteral("abc"));
  EXPECT_EQ(exposure2->text(), QString());
  QTest::keyClicks(exposure2, QStringLiteral("2,5x"));
  EXPECT_EQ(exposure2->text(), QStringLiteral("2,5"));
  QLineEdit* contrast2 = d.widgets().weights[3];
  contrast2->selectAll();
  // With everything selected, the typed "abc" is refused, so the selection is not replaced and the
  // loaded 0.5 stays.
  QTest::keyClicks(contrast2, QStringLiteral("abc"));
  EXPECT_EQ(contrast2->text(), QStringLiteral("0.5"));
  contrast2->selectAll();
  QTest::keyClick(contrast2, Qt::Key_Backspace);
  ASSERT_EQ(contrast2->text(), QString());
  // On accept, "2,5" is stored as 2.5, and the field emptied by Backspace keeps its previous
  // weight.
  d.accept();
  EXPECT_FLOAT_EQ(config->weightExposure2, 2.5f);
  EXPECT_FLOAT_EQ(config->weightContrast2, 0.5f);  // an empty field keeps its weight
}

// Screenshots of both tabs for the default and the focus-blend preset,
// named with the device pixel ratio (run once at 100 % and once at 200 %).
TEST(OptionsDialogScreenshot, BothTabsBothPresets) {
  const QString folder = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(folder);
  // Each preset gets a fresh dialog loaded with three images. The focus preset uses one iteration
  // and the default uses two, so the shots show both weight-column layouts.
  for (int preset : {PRESET_AUTO, PRESET_FOCUS}) {
    OptionsDialog d;
    auto config = configWithFiles({"/photos/bracket_1.jpg", "/photos/bracket_2.jpg", "/photos/bracket_3.jpg"});
    config->fusionPreset = preset;
    config->iterationCount = preset == PRESET_FOCUS ? 1 : 2;
    d.load(config);
    showAt(d, 980, 760);
    for (int tab = 0; tab < 2; ++tab) {
      // The tab is switched and events are settled before each grab, so the picture shows the new
      // tab laid out.
      d.tabs()->setCurrentIndex(tab);
      settle();
      const QPixmap shot = d.grab();
      // The first arg fills %1 to %3 with the folder, the tab and the preset name, and the second
      // fills %4 with the device pixel ratio.
      const QString name = QStringLiteral("%1/options_%2_%3_x%4.png")
                               .arg(folder, tab == 0 ? "general" : "advanced",
                                    preset == PRESET_AUTO ? "default" : "focus")
                               .arg(shot.devicePixelRatio());
      EXPECT_TRUE(shot.save(name)) << name.toStdString();
    }
  }
}

}  // namespace
