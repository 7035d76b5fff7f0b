// Writes pictures of the windows into the build folder ("screenshots"),
// to be looked at after a change of the layout: the empty window, the
// window with the house bracket in batch 1 and the pcb stack in batch 2,
// and the window during a run with the console open. Run with
// QT_SCALE_FACTOR=2 for the high-resolution versions ("@2x").
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "frontend/ui/about_dialog.h"
#include "frontend/ui/console_window.h"
#include "frontend/ui/image_list_view.h"
#include "frontend/ui/list_thumbnails.h"
#include "frontend/ui/status_panels.h"
#include "tests/ui/window_fixture.h"

namespace {

class ScreenshotTest : public WindowTest {
 protected:
  void SetUp() override {
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    // The window's first size on a screen of 1280 × 800: every column up to Date.
    window_->fitToRoom(QSize(1280, 800) * 9 / 10);
    window_->show();
  }

  void save(QWidget& widget, const QString& name) {
    QApplication::processEvents();
    const QPixmap shot = widget.grab();
    const QString suffix = shot.devicePixelRatio() >= 2 ? QStringLiteral("@2x") : QString();
    const QString path = QStringLiteral(SCREENSHOT_DIR "/") + name + suffix + QStringLiteral(".png");
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
  }

  void addSampleSet(const char* name) {
    QStringList files;
    for (const QString& f : QDir(toQt(testsupport::sampleSetDir(name))).entryList({QStringLiteral("*.jpg")}, QDir::Files))
      files << toQt(testsupport::sampleSetDir(name)) + QLatin1Char('/') + f;
    window_->addFiles(files);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->thumbnails().idle(); }, 60000));
  }
};

TEST_F(ScreenshotTest, EmptyWindow) { save(*window_, QStringLiteral("main-window-empty")); }

TEST_F(ScreenshotTest, AboutBox) {
  AboutDialog about;
  about.show();
  save(about, QStringLiteral("about-box"));
}

TEST_F(ScreenshotTest, WindowWithTwoBatches) {
  REQUIRE_SAMPLE_SET("house");
  REQUIRE_SAMPLE_SET("pcb");
  window_->config()->assignNewBatchID = true;
  addSampleSet("house");
  addSampleSet("pcb");
  ASSERT_TRUE(boxes_.texts.empty());
  window_->listView().selectPositions({1});
  save(*window_, QStringLiteral("main-window-batches"));
}

TEST_F(ScreenshotTest, WindowDuringARunWithTheConsole) {
  REQUIRE_SAMPLE_SET("house");
  REQUIRE_SAMPLE_SET("pcb");
  window_->config()->assignNewBatchID = true;
  addSampleSet("house");
  addSampleSet("pcb");
  // The results go into a temporary folder, never beside the photographs.
  for (QRadioButton* r : window_->findChildren<QRadioButton*>())
    if (r->text() == QStringLiteral("Specify manually:")) r->setChecked(true);
  window_->findChild<QLineEdit*>()->setText(toQt(files_.file("fused.tif")));
  window_->console().move(window_->geometry().topRight());
  bool saved = false;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (saved || !window_->isRunning() || !window_->statusPanels().progressBar()->isVisible() ||
        window_->statusPanels().progressBar()->value() < 20)
      return;
    saved = true;
    window_->console().buffer().flushBuffer();
    save(*window_, QStringLiteral("main-window-running"));
    save(window_->console(), QStringLiteral("console-running"));
    window_->processButton().click();  // cancel: the first batch ends the run
  });
  timer.start();
  window_->fuseImages();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->isRunning(); }, 120000));
  EXPECT_TRUE(saved);
  EXPECT_TRUE(boxes_.texts.empty()) << (boxes_.texts.empty() ? "" : boxes_.texts[0]);
}

}  // namespace
