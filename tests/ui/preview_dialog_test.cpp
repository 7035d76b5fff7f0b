// Previews in the options dialog opened from the main window, with the
// real engine on small pictures: the picture and its texts, the history
// buttons, Ctrl- and Shift-clicks, automatic previews, and pictures of the
// dialog with a preview of the house bracket.
#include <sys/stat.h>
#include <utime.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "frontend/config/orvane_config.h"
#include "frontend/batch/batch_controller.h"
#include "frontend/ui/console_window.h"
#include "frontend/ui/levels_widget.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/options_dialog_launcher.h"
#include "frontend/ui/preview_viewer.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/ui/slider_row.h"
#include "tests/ui/window_fixture.h"

namespace {

class PreviewDialog : public WindowTest {
 protected:
  // scratch_ is declared before tmp_, so the folder exists by the time tmp_ points TMPDIR at it.
  // The engine then puts its private folder inside the scratch folder, and the folder goes away
  // with the fixture.
  PreviewDialog() : tmp_("TMPDIR", scratch_.path()) { launcher_ = connectOptionsDialog(*window_); }

  // Opens the dialog for three small pictures in batch 1.
  OptionsDialog* open(int width = 160, int height = 120) {
    window_->addFiles({toQt(image("a.tif", 0, width, height)), toQt(image("b.tif", 2, width, height)),
                       toQt(image("c.tif", 4, width, height))});
    button(QStringLiteral("Configure Settings..."))->click();
    OptionsDialog* d = launcher_->dialog();
    // The size is fixed before events are processed, so the viewer area is known before any
    // preview. The tests compare the picture against that area: 400x300 fits and is centred,
    // 160x120 is shown at full size, and 1200x900 is larger.
    d->resize(1000, 760);
    QCoreApplication::processEvents();
    return d;
  }

  static QString status(OptionsDialog* d) { return d->statusPanel(QStringLiteral("status"))->text(); }
  static QSlider* slider(OptionsDialog* d, OptionSlider s) {
    return d->widgets().sliders[sliderIndex(s)]->slider();
  }
  // Clicks, and waits until a preview that the click started has ended.
  void click(QPushButton* b, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mouseClick(b, Qt::LeftButton, keys);
    waitForPreview();
  }
  // The wait also ends once the launcher has no dialog, as after a cancel has deleted it. A
  // preview that never stops fails after 120 seconds.
  void waitForPreview() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !launcher_->dialog() || !launcher_->dialog()->preview().running(); },
                                120000));
  }

  // The engine's files in its private folder, without the preview pictures.
  std::vector<std::string> cacheFiles() const {
    std::vector<std::string> found;
    // Preview pictures carry "_preview_" in their names, so whatever is left are the engine's
    // cache files.
    for (const std::string& f : testsupport::listDir(privateFolder()))
      if (f.find("_preview_") == std::string::npos) found.push_back(f);
    return found;
  }
  // The folder is TMPDIR plus "orvane-" and the effective user id, e.g. <scratch>/orvane-1000 for
  // uid 1000.
  std::string privateFolder() const { return scratch_.path() + "/orvane-" + std::to_string(::geteuid()); }

  testsupport::TempDir scratch_;
  ScopedEnv tmp_;
  OptionsDialogLauncher* launcher_;
};

TEST_F(PreviewDialog, APreviewShowsItsPictureTextsAndHistogram) {
  OptionsDialog* d = open(400, 300);
  const OptionsWidgets& w = d->widgets();
  EXPECT_EQ(d->statusPanel(QStringLiteral("misc"))->text(), "Batch 1: 3 images");
  EXPECT_FALSE(w.backButton->isEnabled());
  EXPECT_FALSE(w.forwardButton->isEnabled());
  click(w.previewButton);
  // boxes_ collects the texts of the message boxes shown, so on failure the first text is printed.
  ASSERT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  const QImage& picture = w.viewer->picture();
  ASSERT_FALSE(picture.isNull());
  // The picture is measured in device pixels, so the area is compared in device pixels too.
  const QSize area = w.viewer->areaInDevicePixels();
  EXPECT_LE(picture.width(), area.width());
  EXPECT_LE(picture.height(), area.height());
  EXPECT_EQ(status(d), QStringLiteral("Preview complete.   Output size: %1x%2,   Levels Used: %3")
                           .arg(picture.width())
                           .arg(picture.height())
                           .arg(d->preview().lastReport().levelCount));
  // A picture smaller than the view sits in its middle with both bars off.
  EXPECT_FALSE(w.viewer->horizontalBar()->isEnabled());
  EXPECT_FALSE(w.viewer->verticalBar()->isEnabled());
  // The picture is centred with integer halves, e.g. a 901x600 area and a 400x300 picture give
  // (250, 150).
  EXPECT_EQ(w.viewer->picturePosition(), QPoint((area.width() - picture.width()) / 2,
                                               (area.height() - picture.height()) / 2));
  EXPECT_TRUE(w.levelsWidget->hasHistogram());
  EXPECT_TRUE(w.previewButton->isEnabled());
  EXPECT_FALSE(w.backButton->isEnabled());  // one entry only
}

TEST_F(PreviewDialog, BackRestoresTheEarlierSettingsInTheModelAndTheControls) {
  OptionsDialog* d = open();
  const OptionsWidgets& w = d->widgets();
  // Slider values are tenths of the model's value: 30 here becomes gamma 3.0 in the model, and the
  // default 22 stands for 2.2.
  slider(d, OptionSlider::Gamma)->setValue(30);
  // A click toggles the box, so the second click at 177 checks b.tif again for the second preview.
  QTest::mouseClick(w.previewChecks[1], Qt::LeftButton);  // leave b.tif out
  click(w.previewButton);
  slider(d, OptionSlider::Gamma)->setValue(15);
  QTest::mouseClick(w.previewChecks[1], Qt::LeftButton);
  click(w.previewButton);
  ASSERT_EQ(d->preview().history().count(), 2);
  EXPECT_TRUE(w.backButton->isEnabled());
  EXPECT_FALSE(w.forwardButton->isEnabled());

  const QSize sizeBefore = d->size();
  // History entry 0 is the preview with gamma 3.0 and b.tif unchecked. Going back must set both
  // the model and the widgets, without resizing the dialog.
  click(w.backButton);
  EXPECT_FLOAT_EQ(d->controller().config()->gamma, 3.0f);
  EXPECT_EQ(d->controller().config()->imageFiles[1].useInPreview, 0);
  EXPECT_EQ(slider(d, OptionSlider::Gamma)->value(), 30);
  EXPECT_FALSE(w.previewChecks[1]->isChecked());
  EXPECT_TRUE(w.previewChecks[0]->isChecked());
  EXPECT_FALSE(w.backButton->isEnabled());
  EXPECT_TRUE(w.forwardButton->isEnabled());
  EXPECT_EQ(d->size(), sizeBefore);
  EXPECT_FALSE(w.viewer->picture().isNull());

  // Forward restores entry 1 (gamma 15, b.tif checked) by way of the action rather than the
  // button.
  d->nextPreviewAction()->trigger();  // Ctrl+F
  EXPECT_EQ(slider(d, OptionSlider::Gamma)->value(), 15);
  EXPECT_TRUE(w.previewChecks[1]->isChecked());

  // OK makes the restored settings the window's configuration.
  d->previousPreviewAction()->trigger();  // Ctrl+B
  // Back was taken again first, so accept copies entry 0's settings into the window's
  // configuration and its list.
  d->accept();
  EXPECT_FLOAT_EQ(window_->config()->gamma, 3.0f);
  EXPECT_EQ(window_->list().row(1).checked, false);  // b.tif
}

TEST_F(PreviewDialog, ControlClickRemovesTheCacheFilesFirst) {
  // Pictures wider and taller than the view make the engine write scaled copies, which are the
  // cache files this test ages.
  OptionsDialog* d = open(1200, 900);  // larger than the view: the engine caches scaled copies
  QPushButton* preview = d->widgets().previewButton;
  click(preview);
  const std::vector<std::string> cache = cacheFiles();
  ASSERT_FALSE(cache.empty());
  // Age the cache files: a plain preview reads them and leaves them old,
  // a Control-click deletes them, so the engine writes them anew.
  auto aged = [&] {
    int old = 0;
    for (const std::string& f : cacheFiles()) {
      // info starts zeroed, so a file whose stat fails keeps st_mtime 0 and also counts as old.
      struct stat info {};
      ::stat((privateFolder() + "/" + f).c_str(), &info);
      // Anything before second 1000 since the epoch can only come from the ageing below, since
      // fresh writes are far later.
      old += info.st_mtime < 1000;
    }
    return old;
  };
  auto age = [&] {
    // Both the access time and the modification time are set to 0, the epoch.
    const struct utimbuf epoch {0, 0};
    for (const std::string& f : cacheFiles()) ::utime((privateFolder() + "/" + f).c_str(), &epoch);
  };
  age();
  click(preview);
  // A plain preview only reads the cache, so every aged file is still old afterwards.
  EXPECT_EQ(aged(), static_cast<int>(cache.size()));
  click(preview, Qt::ControlModifier);
  // After a Control-click no file is old, yet 232 shows the same names came back: the cache was
  // deleted and then written anew.
  EXPECT_EQ(aged(), 0);
  EXPECT_EQ(cacheFiles(), cache);
  // Control alone does not add the verbose flag that a Shift-click adds.
  EXPECT_EQ(d->preview().lastCommand().text.find(" -v"), std::string::npos);
}

TEST_F(PreviewDialog, ShiftClickAsksForDetailsAndFullSlowForTheFullSize) {
  OptionsDialog* d = open();
  const OptionsWidgets& w = d->widgets();
  click(w.previewButton, Qt::ShiftModifier);
  EXPECT_NE(d->preview().lastCommand().text.find(" -v "), std::string::npos);
  EXPECT_NE(d->preview().lastCommand().text.find(" --gConstrain "), std::string::npos);
  // After the second preview-mode button is chosen, a plain click drops both flags, and the
  // picture comes back at the images' own 160x120.
  QTest::mouseClick(w.previewMode->button(1), Qt::LeftButton);
  click(w.previewButton);
  EXPECT_EQ(d->preview().lastCommand().text.find("--gConstrain"), std::string::npos);
  EXPECT_EQ(d->preview().lastCommand().text.find(" -v"), std::string::npos);
  EXPECT_EQ(w.viewer->picture().size(), QSize(160, 120));
}

TEST_F(PreviewDialog, AnAutomaticPreviewDisablesItsSliderWhileItRuns) {
  OptionsDialog* d = open();
  const OptionsWidgets& w = d->widgets();
  QTest::mouseClick(w.autoPreview[0], Qt::LeftButton);
  ASSERT_TRUE(d->controller().state().autoPreviewCurve);
  QSlider* brightness = slider(d, OptionSlider::CurveBrightness);
  brightness->setValue(12);
  // The preview starts on the release, not on setValue, so the release is sent by hand.
  QTest::mouseRelease(brightness, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([d] { return d->preview().running(); }, 5000));
  int checks = 0;
  bool lockedWhileRunning = true;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (!d->preview().running()) return true;
        ++checks;
        // Each poll made while the preview runs must find both the slider and the preview button
        // disabled.
        lockedWhileRunning = lockedWhileRunning && !brightness->isEnabled() && !w.previewButton->isEnabled();
        return false;
      },
      120000));
  // Without at least one poll during the run, lockedWhileRunning would stay true without having
  // been tested.
  EXPECT_GT(checks, 0);
  EXPECT_TRUE(lockedWhileRunning);
  EXPECT_TRUE(brightness->isEnabled());
  EXPECT_TRUE(w.previewButton->isEnabled());
  EXPECT_EQ(d->preview().history().count(), 1);
  // The release recorded slider value 12 as curve brightness 1.2 in the single history entry.
  EXPECT_FLOAT_EQ(d->preview().history().entry(0).curveBrightness, 1.2f);
}

TEST_F(PreviewDialog, TheEndOfAPreviewIsAnnouncedWithTheHistoryButtonsUpToDate) {
  OptionsDialog* d = open();
  const OptionsWidgets& w = d->widgets();
  click(w.previewButton);
  std::vector<bool> backEnabledAtTheEnd;
  // The connection is made after the first preview, so only the second one's signal is recorded.
  // Two entries in the history must already have enabled Back when the signal fires.
  QObject::connect(d, &OptionsDialog::previewFinished, d,
                   [&] { backEnabledAtTheEnd.push_back(w.backButton->isEnabled()); });
  click(w.previewButton);
  EXPECT_EQ(backEnabledAtTheEnd, std::vector<bool>{true});
}

TEST_F(PreviewDialog, CancelDuringAPreviewClosesTheDialogAfterIt) {
  QPointer<OptionsDialog> d = open();
  QTest::mouseClick(d->widgets().previewButton, Qt::LeftButton);
  ASSERT_TRUE(d->preview().running());
  // While the engine runs, reject does not hide the dialog; it is closed and deleted once the
  // preview has ended.
  d->reject();  // the user presses Escape while the engine runs
  EXPECT_TRUE(d->isVisible());
  waitForPreview();
  // processEvents does not run deferred deletes. The first flush handles deleteLater calls already
  // posted, processEvents delivers the queued work that may post more, and the second flush runs
  // those.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The QPointer turns null only if the dialog object was actually destroyed.
  EXPECT_TRUE(d.isNull());
  EXPECT_EQ(launcher_->dialog(), nullptr);
}

TEST_F(PreviewDialog, ClosingTheWindowDuringAPreviewStopsThePreviewFirst) {
  QPointer<OptionsDialog> d = open(640, 480);
  window_->show();
  bool windowShownAtThePreviewsEnd = false;
  // The lambda records whether the window was still visible when the preview ended, which shows
  // the order of the two events.
  QObject::connect(d, &OptionsDialog::previewFinished, d, [&] { windowShownAtThePreviewsEnd = window_->isVisible(); });
  QTest::mouseClick(d->widgets().previewButton, Qt::LeftButton);
  ASSERT_TRUE(d->preview().running());
  window_->close();  // the user closes the main window while the engine runs
  // close() returns only after the preview has been stopped, so the flag is already set here.
  EXPECT_TRUE(windowShownAtThePreviewsEnd);  // the preview ended first
  EXPECT_FALSE(d->preview().running());
  EXPECT_EQ(status(d), QStringLiteral("Preview stopped."));
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  EXPECT_TRUE(testsupport::pathExists(programSettingsFile()));
  // The exit removed the engine's files and the preview pictures alike.
  EXPECT_TRUE(testsupport::listDir(privateFolder()).empty());
}

TEST_F(PreviewDialog, ARunLocksThePreviewAndThePresetsUntilItEnds) {
  OptionsDialog* d = open();
  const OptionsWidgets& w = d->widgets();
  bool sawRun = false;
  bool lockedDuringRun = true;
  // The timer is parented to the window, so the fixture's window deletes it. With interval 0 it
  // fires on every pass of the event loop while the run goes on.
  auto* timer = new QTimer(window_.get());
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, window_.get(), [&] {
    if (!window_->isRunning()) return;
    sawRun = true;
    for (QAbstractButton* b : w.preset->buttons()) lockedDuringRun = lockedDuringRun && !b->isEnabled();
    lockedDuringRun = lockedDuringRun && !w.previewButton->isEnabled();
    // The refused click must add nothing, as the history count at 339 checks.
    w.previewButton->click();  // refused: no preview during a run
  });
  timer->start();
  window_->fuseImages();
  // The run may take up to 120 seconds. The timer keeps firing during the wait, and 337 checks
  // that it saw the run at least once.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->isRunning(); }, 120000));
  timer->stop();
  EXPECT_TRUE(sawRun);
  EXPECT_TRUE(lockedDuringRun);
  EXPECT_EQ(d->preview().history().count(), 0);
  EXPECT_TRUE(w.previewButton->isEnabled());
  for (QAbstractButton* b : w.preset->buttons()) EXPECT_TRUE(b->isEnabled());
}

TEST_F(PreviewDialog, AMissingHistoryPictureLeavesTheViewerEmptyAndSaysSo) {
  OptionsDialog* d = open();
  const OptionsWidgets& w = d->widgets();
  click(w.previewButton);
  // imageName is the path of the picture the first preview wrote; deleting it makes history entry
  // 0 point at a missing file.
  const std::string first = d->controller().config()->imageName;
  slider(d, OptionSlider::Gamma)->setValue(40);
  click(w.previewButton);
  ASSERT_EQ(std::remove(first.c_str()), 0);
  click(w.backButton);
  EXPECT_TRUE(w.viewer->picture().isNull());
  EXPECT_FALSE(w.levelsWidget->hasHistogram());
  EXPECT_TRUE(status(d).contains(QStringLiteral("no longer exists"))) << status(d).toStdString();
  // The settings of entry 0, which kept the default gamma of 2.2, are still restored although its
  // picture is gone. The problem shows only in the status panel, not in a message box.
  EXPECT_EQ(slider(d, OptionSlider::Gamma)->value(), 22);
  EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(PreviewDialog, NoImageCheckedFailsAndTheStatusPanelShowsTheOutput) {
  OptionsDialog* d = open();
  const OptionsWidgets& w = d->widgets();
  // Each click unchecks one of the three boxes, so the engine gets no image to fuse.
  for (QCheckBox* box : w.previewChecks) QTest::mouseClick(box, Qt::LeftButton);
  click(w.previewButton);
  EXPECT_EQ(status(d), "Preview generation failed!   Fatal Error: Not enough images specified for fusion");
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Preview generation failed!"});
  EXPECT_EQ(d->preview().history().count(), 0);
  EXPECT_TRUE(w.viewer->picture().isNull());
  EXPECT_FALSE(window_->console().isVisible());
  // The console stays hidden after the failure and opens only when the status panel is clicked.
  QTest::mouseClick(d->statusPanel(QStringLiteral("status")), Qt::LeftButton);
  EXPECT_TRUE(window_->console().isVisible());
  // Output still held in the console buffer is flushed first, so the console text can be compared
  // with the engine's whole stdout.
  window_->console().buffer().flushBuffer();
  EXPECT_EQ(window_->console().text().toStdString(), d->preview().stdoutLog());
}

TEST_F(PreviewDialog, TheReadoutGivesThePixelUnderThePointer) {
  OptionsDialog* d = open();
  const OptionsWidgets& w = d->widgets();
  click(w.previewButton);
  const QImage& picture = w.viewer->picture();
  ASSERT_FALSE(picture.isNull());
  // The first child widget of the viewer is taken to be the canvas the picture is painted on.
  QWidget* canvas = w.viewer->findChildren<QWidget*>().first();
  const QPoint at = w.viewer->picturePosition() + QPoint(5, 3);
  // picturePosition is in device pixels, while mouseMove takes logical coordinates, hence the
  // division by the device pixel ratio.
  QTest::mouseMove(canvas, at / canvas->devicePixelRatioF());
  const QRgb c = picture.pixel(5, 3);
  EXPECT_EQ(d->statusPanel(QStringLiteral("color"))->text(),
            QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)));
}

// The dialog with a preview of the house bracket and its histogram, and the
// main window beside it. Run with QT_SCALE_FACTOR=2 for the "@2x" versions.
TEST_F(PreviewDialog, Screenshots) {
  REQUIRE_SAMPLE_SET("house");
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  QStringList files;
  const QString dir = toQt(testsupport::sampleSetDir("house"));
  for (const QString& f : QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files))
    files << dir + QLatin1Char('/') + f;
  window_->resize(760, 420);
  window_->show();
  window_->addFiles(files);
  button(QStringLiteral("Configure Settings..."))->click();
  OptionsDialog* d = launcher_->dialog();
  d->resize(1060, 900);
  QCoreApplication::processEvents();
  // Exposure blending folds the focus options away, so the levels frame shows.
  QTest::mouseClick(d->widgets().preset->button(0), Qt::LeftButton);
  // The first channel button switches the histogram from grey luminance to red, as its comment
  // says.
  QTest::mouseClick(d->widgets().channels[0], Qt::LeftButton);  // red over the grey luminance
  QCoreApplication::processEvents();
  click(d->widgets().previewButton);
  ASSERT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  ASSERT_FALSE(d->widgets().viewer->picture().isNull());
  QCoreApplication::processEvents();

  const QPixmap dialog = d->grab();
  const QPixmap main = window_->grab();
  // A grab at a pixel ratio of 2 or more gets the "@2x" suffix, so both scales can be kept side by
  // side in the folder.
  const QString suffix = dialog.devicePixelRatio() >= 2 ? QStringLiteral("@2x") : QString();
  const QString folder = QStringLiteral(SCREENSHOT_DIR "/");
  ASSERT_TRUE(dialog.save(folder + QStringLiteral("options-preview-house") + suffix + QStringLiteral(".png")));
  // Side by side, in device pixels.
  QImage left = main.toImage(), right = dialog.toImage();
  // With ratio 1 the painter copies device pixels one to one, matching the sizes taken from the
  // pixmaps' widths and heights.
  left.setDevicePixelRatio(1);
  right.setDevicePixelRatio(1);
  // The canvas is both widths plus a 16-pixel gap, and as high as the taller grab. At ratio 1, a
  // 760x420 window and a 1060x900 dialog give 1836x900, with grey below the window.
  QImage both(main.width() + dialog.width() + 16, std::max(main.height(), dialog.height()),
              QImage::Format_RGB32);
  both.fill(QColor(64, 64, 64));
  QPainter p(&both);
  p.drawImage(0, 0, left);
  p.drawImage(main.width() + 16, 0, right);
  p.end();
  ASSERT_TRUE(both.save(folder + QStringLiteral("main-and-options-preview") + suffix + QStringLiteral(".png")));
}

}  // namespace
