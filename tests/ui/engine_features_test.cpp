// The engine's features and reports in the window: the alignment controls
// reach a real run, typed slider values are kept in range with a note, a
// failing engine's reason reaches the message and the preview's status,
// and every result of a run is a link in the status bar.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include "frontend/ui/options_dialog.h"
#include "frontend/ui/options_dialog_launcher.h"
#include "frontend/ui/slider_row.h"
#include "frontend/ui/status_panels.h"
#include "frontend/util/utilities.h"
#include "tests/support/scoped_env.h"
#include "tests/ui/window_fixture.h"

namespace {

// This fixture builds on WindowTest. It wires the options dialog launcher to the window and builds
// tmp_ from TMPDIR and the scratch folder. scratch_ is declared before tmp_, so its path already
// exists when tmp_ is constructed from it, and it is destroyed after tmp_.
class EngineFeatures : public WindowTest {
 protected:
  EngineFeatures() : tmp_("TMPDIR", scratch_.path()) { launcher_ = connectOptionsDialog(*window_); }
  ~EngineFeatures() override { setOpenerProgram(""); }

  // Opens the dialog through the window's own button, as a user would. It then fixes the size and
  // runs one event pass so the layouts settle before widgets are read.
  OptionsDialog* openOptions() {
    button(QStringLiteral("Configure Settings..."))->click();
    OptionsDialog* d = launcher_->dialog();
    d->resize(1000, 760);
    QCoreApplication::processEvents();
    return d;
  }
  void addTwoBatches() {
    // With assignNewBatchID set, each addFiles call forms its own batch, so a1/a2 and b1/b2 become
    // two batches.
    window_->config()->assignNewBatchID = true;
    window_->addFiles({toQt(image("a1.tif", 0, 160, 120)), toQt(image("a2.tif", 2, 160, 120))});
    window_->addFiles({toQt(image("b1.tif", 1, 160, 120)), toQt(image("b2.tif", 3, 160, 120))});
  }
  void fuse() {
    window_->fuseImages();
    // Pumps events for up to two minutes until the run ends; the test fails at once if it does not
    // end.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->isRunning(); }, 120000));
  }
  std::string script(const std::string& name, const std::string& body) {
    // The script goes into the files folder and is made executable, so it can stand in for a
    // program path.
    const std::string path = files_.file(name);
    testsupport::writeFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
  }
  // A stand-in for xdg-open; opened() is what it was last asked to open.
  void standInOpener() {
    // The script writes its first argument to asked.tmp and only then renames it to asked. Because
    // of this, opened() never sees a half-written file.
    setOpenerProgram(script("opener", "printf '%s\\n' \"$1\" > \"" + scratch_.file("asked.tmp") + "\"\nmv \"" +
                                          scratch_.file("asked.tmp") + "\" \"" + scratch_.file("asked") + "\"\n"));
  }
  std::string opened() {
    const std::string asked = scratch_.file("asked");
    // Polls 500 times at 10 ms, about five seconds. It deletes the file after reading, so the next
    // call waits for a new request.
    for (int i = 0; i < 500 && !testsupport::pathExists(asked); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!testsupport::pathExists(asked)) return "<nothing>";
    const std::string text = testsupport::readFile(asked);
    std::remove(asked.c_str());
    return text;
  }
  QAction* menuAction(const QString& text) const {
    // Returns the first menu-bar action whose text matches, or nullptr when none does.
    for (QAction* a : window_->menuBar()->findChildren<QAction*>())
      if (a->text() == text) return a;
    return nullptr;
  }
  static QPushButton* dialogButton(OptionsDialog* d, const QString& text) {
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // Types text into a slider's value box and presses Return.
  static void type(SliderRow* row, const QString& text) {
    // selectAll makes the typed text replace the old value instead of being added to it.
    QLineEdit* field = row->valueField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  testsupport::TempDir scratch_;
  ScopedEnv tmp_;
  OptionsDialogLauncher* launcher_;
};

TEST_F(EngineFeatures, AlignmentChoiceEnablesTheCropAndReachesARealRun) {
  window_->addFiles({toQt(image("a1.tif", 0, 160, 120)), toQt(image("a2.tif", 2, 160, 120))});
  OptionsDialog* d = openOptions();
  const OptionsWidgets& w = d->widgets();
  d->tabs()->setCurrentIndex(1);
  ASSERT_NE(w.align, nullptr);
  ASSERT_EQ(w.align->count(), 3);
  EXPECT_EQ(w.align->itemText(0), "Off");
  EXPECT_EQ(w.align->itemText(1), "Shift, rotation, scale");
  EXPECT_EQ(w.align->itemText(2), "Perspective");
  EXPECT_EQ(w.align->currentIndex(), 0);
  EXPECT_EQ(w.alignCrop->text(), "Crop to common area");
  EXPECT_FALSE(w.alignCrop->isEnabled()) << "nothing to crop without alignment";

  w.align->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, which Qt emits only for a user's choice; the dialog
  // reacts to activated, so it is emitted by hand.
  emit w.align->activated(2);  // as a choice from the list
  EXPECT_TRUE(w.alignCrop->isEnabled());
  w.alignCrop->click();
  w.align->setCurrentIndex(1);
  emit w.align->activated(1);
  // The crop stays checked when the alignment changes between the two modes.
  EXPECT_TRUE(w.alignCrop->isChecked());
  QTest::mouseClick(dialogButton(d, "OK"), Qt::LeftButton);
  // The stored value is the list index: 1 means "Shift, rotation, scale".
  EXPECT_EQ(window_->config()->alignImages, 1);
  EXPECT_TRUE(window_->config()->alignCrop);

  fuse();
  ASSERT_EQ(window_->batch().commandsRun.size(), 1u);
  // The spaces around the flags make them match as whole arguments on the recorded command line.
  EXPECT_NE(window_->batch().commandsRun[0].find(" --align --align-crop "), std::string::npos)
      << window_->batch().commandsRun[0];
  EXPECT_EQ(window_->batch().lastOutcome, RunOutcome::Complete) << window_->batch().stdoutLog;
  EXPECT_TRUE(testsupport::pathExists(files_.file("a1_a2.tif")));
  // A successful run shows no message box.
  EXPECT_TRUE(boxes_.texts.empty());

  // The next dialog shows the stored choice.
  d = openOptions();
  EXPECT_EQ(d->widgets().align->currentIndex(), 1);
  EXPECT_TRUE(d->widgets().alignCrop->isChecked());
  d->reject();
}

TEST_F(EngineFeatures, TypedValuesMoveTheSliderWithinItsRange) {
  window_->addFiles({toQt(image("a1.tif", 0))});
  OptionsDialog* d = openOptions();
  d->tabs()->setCurrentIndex(1);
  d->show();
  SliderRow* quality = d->widgets().sliders[sliderIndex(OptionSlider::JpegQuality)];
  SliderRow* gamma = d->widgets().sliders[sliderIndex(OptionSlider::Gamma)];
  ASSERT_FALSE(quality->valueField()->isReadOnly());
  const QString plainTip = quality->valueField()->toolTip();

  type(quality, QStringLiteral("150"));
  EXPECT_TRUE(d->isVisible()) << "Return takes the number, it does not press OK";
  // 150 is clamped to the maximum of 100, and the note states the range.
  EXPECT_EQ(quality->slider()->value(), 100);
  EXPECT_EQ(quality->valueField()->text(), "100");
  EXPECT_EQ(quality->note(), "Out of range: the value goes from 1 to 100");
  // The note is added to the tooltip; a valid value later brings back the plain tooltip.
  EXPECT_TRUE(quality->valueField()->toolTip().contains(quality->note()));

  type(quality, QStringLiteral("85"));
  EXPECT_EQ(quality->slider()->value(), 85);
  EXPECT_TRUE(quality->note().isEmpty());
  EXPECT_EQ(quality->valueField()->toolTip(), plainTip);

  type(quality, QStringLiteral("fine"));
  EXPECT_EQ(quality->slider()->value(), 85) << "a word moves nothing";
  EXPECT_EQ(quality->valueField()->text(), "85");
  EXPECT_EQ(quality->note(), "Not a number: type a value from 1 to 100");

  type(gamma, QStringLiteral("1.8"));
  // The gamma slider counts tenths, so 1.8 becomes 18.
  EXPECT_EQ(gamma->slider()->value(), 18);
  EXPECT_EQ(gamma->valueField()->text(), "1.8");
  // Leaving a box unchanged moves nothing.
  quality->valueField()->setFocus();
  // Moving focus away from a box that was not edited must not re-apply or clamp its value.
  gamma->valueField()->setFocus();
  EXPECT_EQ(quality->slider()->value(), 85);

  QTest::mouseClick(dialogButton(d, "OK"), Qt::LeftButton);
  EXPECT_EQ(window_->config()->jpegQuality, 85);
  EXPECT_FLOAT_EQ(window_->config()->gamma, 1.8f);
}

TEST_F(EngineFeatures, AFailingEngineFatalLineIsInTheMessageAndThePreviewStatus) {
  const std::string engine = script("engine", "echo '[1/2] Analyzing...'\necho 'Fatal Error: Cannot read a2.tif'\nexit 1\n");
  window_->addFiles({toQt(image("a1.tif", 0)), toQt(image("a2.tif", 2))});
  window_->batch().enginePath = engine;
  fuse();
  ASSERT_EQ(boxes_.texts.size(), 1u);
  // The message uses \r\n line ends and carries the batch number, the exit code, only the Fatal
  // Error line (not the progress line) and the batch's file names.
  EXPECT_EQ(boxes_.texts[0],
            "An error was encountered processing batch 1\r\n\r\nProcessing returned : 1\r\n\r\n"
            "Fatal Error: Cannot read a2.tif\r\n\r\nImages: a1.tif, a2.tif\r\n");
  EXPECT_FALSE(window_->statusPanels().results()->isVisible()) << "nothing was written";

  boxes_.texts.clear();
  OptionsDialog* d = openOptions();
  d->preview().enginePath = engine;
  QTest::mouseClick(d->widgets().previewButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([d] { return !d->preview().running(); }, 60000));
  EXPECT_EQ(d->statusPanel(QStringLiteral("status"))->text(),
            "Preview generation failed!   Fatal Error: Cannot read a2.tif");
  // The message box gets only the headline, while the status panel also carries the engine's fatal
  // line.
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Preview generation failed!"});
  d->reject();
}

TEST_F(EngineFeatures, EveryResultOfTwoBatchesIsALinkAndOpenFolderOpensTheLast) {
  addTwoBatches();
  window_->show();
  QAction* openFolder = menuAction(QStringLiteral("Open Folder"));
  ASSERT_NE(openFolder, nullptr);
  EXPECT_FALSE(openFolder->isEnabled()) << "no result yet";
  QLabel* results = window_->statusPanels().results();
  EXPECT_FALSE(results->isVisible());

  fuse();
  const std::string first = files_.file("a1_a2.tif"), second = files_.file("b1_b2.tif");
  ASSERT_TRUE(testsupport::pathExists(second));
  EXPECT_TRUE(results->isVisible());
  // Each href is the index of a result in run order; the link text is the file name alone.
  EXPECT_EQ(results->text(), "Results: <a href=\"0\">a1_a2.tif</a>, <a href=\"1\">b1_b2.tif</a>");
  EXPECT_EQ(window_->statusPanels().panel(1)->text(), toQt("Last created: " + second));  // as before
  EXPECT_TRUE(openFolder->isEnabled());

  standInOpener();
  // Emitting linkActivated takes the place of a mouse click on the label's link.
  emit results->linkActivated(QStringLiteral("0"));  // a click on the first name
  EXPECT_EQ(opened(), first + "\n");
  window_->statusPanels().clickResult(1, true);  // Shift+click on the second
  // A second argument of true, as with Shift held, opens the result's folder instead of the file.
  EXPECT_EQ(opened(), files_.path() + "\n");
  openFolder->trigger();
  EXPECT_EQ(opened(), files_.path() + "\n");

  // While the next run goes on, the list is gone and Open Folder waits.
  bool hiddenDuringRun = true;
  QTimer timer;
  // A zero-interval timer fires on each pass of the event loop while fuse() waits. hiddenDuringRun
  // stays true only if every sample taken during the run saw both the list hidden and the action
  // disabled.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (window_->isRunning()) hiddenDuringRun = hiddenDuringRun && !results->isVisible() && !openFolder->isEnabled();
  });
  timer.start(0);
  fuse();
  timer.stop();
  EXPECT_TRUE(hiddenDuringRun);
  EXPECT_TRUE(results->isVisible());
}

TEST_F(EngineFeatures, ScreenshotOfTheResultsAfterTwoBatches) {
  // Written into the build folder, to be looked at after a layout change
  // (QT_SCALE_FACTOR=2 for the "@2x" version).
  REQUIRE_SAMPLE_SET("house");
  REQUIRE_SAMPLE_SET("pcb");
  // SCREENSHOT_DIR comes from the build; the folder is created in case it is not there yet.
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  window_->config()->assignNewBatchID = true;
  for (const char* set : {"house", "pcb"}) {
    const QDir folder(toQt(testsupport::sampleSetDir(set)));
    QStringList photos;
    for (const QString& f : folder.entryList({QStringLiteral("*.jpg")}, QDir::Files)) photos << folder.filePath(f);
    window_->addFiles(photos);
  }
  // The results go into a temporary folder, never beside the photographs.
  for (QRadioButton* r : window_->findChildren<QRadioButton*>())
    if (r->text() == QStringLiteral("Specify manually:")) r->setChecked(true);
  // The window's first QLineEdit child receives the output path, which sits in the temporary files
  // folder.
  window_->findChild<QLineEdit*>()->setText(toQt(files_.file("fused.tif")));
  window_->resize(980, 560);
  window_->show();
  fuse();
  ASSERT_TRUE(window_->statusPanels().results()->isVisible()) << (boxes_.texts.empty() ? "" : boxes_.texts[0]);
  QCoreApplication::processEvents();
  const QPixmap shot = window_->grab();
  // The "@2x" suffix is used when the grab has a device pixel ratio of 2 or more, so the two
  // versions do not overwrite each other.
  const QString suffix = shot.devicePixelRatio() >= 2 ? QStringLiteral("@2x") : QString();
  const QString path = QStringLiteral(SCREENSHOT_DIR "/main-window-results") + suffix + QStringLiteral(".png");
  EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

TEST_F(EngineFeatures, ScreenshotOfTheAdvancedTabWithAlignment) {
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  // These config values are set before the dialog opens, so it starts on Perspective with the crop
  // enabled.
  window_->config()->alignImages = 2;
  window_->config()->alignCrop = true;
  window_->config()->deghostLevel = 2;
  window_->addFiles({toQt(image("IMG_4410.tif", 0)), toQt(image("IMG_4411.tif", 2)), toQt(image("IMG_4412.tif", 4))});
  OptionsDialog* d = openOptions();
  d->resize(980, 760);
  d->tabs()->setCurrentIndex(1);
  QCoreApplication::processEvents();
  ASSERT_TRUE(d->widgets().alignCrop->isEnabled());
  const QPixmap shot = d->grab();
  const QString suffix = shot.devicePixelRatio() >= 2 ? QStringLiteral("@2x") : QString();
  const QString path = QStringLiteral(SCREENSHOT_DIR "/options-advanced-aligned") + suffix + QStringLiteral(".png");
  EXPECT_TRUE(shot.save(path)) << path.toStdString();
  d->reject();
}

TEST_F(EngineFeatures, ManyResultsKeepTheStatusBarNarrowAndAllOpenFromTheMenu) {
  window_->show();
  StatusPanels& panels = window_->statusPanels();
  // The width before any result is shown is the baseline for the narrowness check.
  const int narrowest = window_->minimumSizeHint().width();
  std::vector<std::string> results;
  // Twelve paths, from bracket_1001 to bracket_1012.
  for (int i = 1; i <= 12; ++i) results.push_back("/photos/shoot/bracket_" + std::to_string(1000 + i) + "_fused.tif");
  panels.showResults(results);
  QCoreApplication::processEvents();
  // Three links are shown, then one link for the remaining 12 - 3 = 9.
  EXPECT_EQ(panels.results()->text(),
            "Results: <a href=\"0\">bracket_1001_fused.tif</a>, <a href=\"1\">bracket_1002_fused.tif</a>, "
            "<a href=\"2\">bracket_1003_fused.tif</a>, <a href=\"more\">9 more</a>");
  // The result list may widen the window's minimum only up to 760 pixels or the earlier minimum,
  // whichever is larger.
  EXPECT_LE(window_->minimumSizeHint().width(), std::max(narrowest, 760));

  std::vector<std::pair<std::string, bool>> clicked;
  // This hook replaces the normal handling and records the path and whether a folder was asked
  // for.
  panels.onResultClicked = [&](const std::string& result, bool folder) { clicked.emplace_back(result, folder); };
  emit panels.results()->linkActivated(QStringLiteral("more"));
  QMenu* more = panels.moreResults();
  ASSERT_TRUE(QTest::qWaitFor([more] { return more->isVisible(); }, 2000));
  // The menu lists all 12 results, not only the 9 hidden ones. Each entry's text is the file name
  // and its tooltip is the full path.
  ASSERT_EQ(more->actions().size(), 12);
  EXPECT_EQ(more->actions()[11]->text(), "bracket_1012_fused.tif");
  EXPECT_EQ(more->actions()[11]->toolTip(), toQt(results[11]));
  more->actions()[11]->trigger();
  // Triggering a menu entry acts like a plain click, so the folder flag stays false.
  more->close();
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0].first, results[11]);
  EXPECT_FALSE(clicked[0].second);

  // Four still fit as links.
  results.resize(4);
  panels.showResults(results);
  EXPECT_FALSE(panels.results()->text().contains(QStringLiteral("more")));
  EXPECT_TRUE(panels.results()->text().contains(QStringLiteral("<a href=\"3\">bracket_1004_fused.tif</a>")));
}

}  // namespace
