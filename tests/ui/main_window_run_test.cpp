// The window with the real engine: two small brackets in batches 1 and 2.
#include <signal.h>

#include <cerrno>
#include <set>

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "frontend/batch/batch_controller.h"
#include "frontend/ui/console_window.h"
#include "frontend/ui/status_panels.h"
#include "frontend/util/utilities.h"
#include "tests/ui/window_fixture.h"

namespace {

// Fixture with a real engine run. SetUp adds two pairs of 320x240 images in two separate addFiles
// calls, so that each pair becomes its own batch. It also computes the output path the controller
// will pick for each pair.
class WindowRunTest : public WindowTest {
 protected:
  void SetUp() override {
    // With a new batch ID for each addFiles call, the a-pair becomes batch 1 and the b-pair batch
    // 2. The batchId check on row 2 below depends on this.
    window_->config()->assignNewBatchID = true;
    window_->addFiles({toQt(image("a1.tif", 0, 320, 240)), toQt(image("a2.tif", 2, 320, 240))});
    window_->addFiles({toQt(image("b1.tif", 1, 320, 240)), toQt(image("b2.tif", 3, 320, 240))});
    // Four rows, with the a-pair in rows 0 and 1, so b1.tif sits at row 2. Its batchId of 2
    // confirms the split.
    ASSERT_EQ(window_->list().count(), 4u);
    ASSERT_EQ(window_->list().row(2).batchId, 2);
    // The expected output names come from the same getAutoOutputName call and the same file lists,
    // so tests can check which batch results exist without restating the naming rule.
    first_ = BatchController::getAutoOutputName({files_.file("a1.tif"), files_.file("a2.tif")});
    second_ = BatchController::getAutoOutputName({files_.file("b1.tif"), files_.file("b2.tif")});
    // The window is shown so that the isVisible checks on the progress bar and on close mean
    // something.
    window_->show();
  }

  // Calls action at every turn of the message loop while the run goes on.
  void duringRun(std::function<void()> action) {
    // Parenting the timer to the window ties its lifetime to the window's.
    auto* timer = new QTimer(window_.get());
    // A zero interval fires on each pass of the event loop while qWaitFor in fuse() spins it.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, window_.get(), [this, timer, action] {
      // Outside a run the timer stops only when the batch is Idle and ran_ is set. A timer started
      // before fuseImages therefore keeps ticking through the idle time before the run begins.
      if (window_->isRunning()) action();
      else if (window_->batch().runState() == RunState::Idle && ran_) timer->stop();
    });
    timer->start();
  }

  // Starts a run and handles events until it has ended.
  void fuse() {
    // Set before the run starts so the duringRun timer can stop itself once the run ends.
    ran_ = true;
    window_->fuseImages();
    // qWaitFor keeps processing events, which drives both the duringRun timer and the engine's
    // progress handling. The limit is 120000 ms.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->isRunning(); }, 120000));
  }

  // Panel 1 holds either "Last created: <path>" or the cancel notice, as the tests below check.
  QString panel1() const { return window_->statusPanels().panel(1)->text(); }

  std::string first_;
  std::string second_;
  bool ran_ = false;
};

// editingDisabled is ANDed over every sample taken during the run, so a single tick with Add or
// Configure enabled fails it. captions collects every caption the process button showed.
TEST_F(WindowRunTest, RunShowsCancelThenCompletesBothBatches) {
  std::set<QString> captions;
  bool editingDisabled = true;
  duringRun([&] {
    captions.insert(window_->processButton().text());
    editingDisabled = editingDisabled && !button(QStringLiteral("Add..."))->isEnabled() &&
                      !button(QStringLiteral("Configure Settings..."))->isEnabled();
  });
  fuse();
  EXPECT_TRUE(captions.count(QStringLiteral("Cancel Processing")));
  EXPECT_TRUE(editingDisabled);
  EXPECT_EQ(window_->processButton().text(), QStringLiteral("Fuse Images"));
  EXPECT_TRUE(button(QStringLiteral("Add..."))->isEnabled());
  EXPECT_TRUE(window_->console().text().endsWith(QStringLiteral("\nProcessing Complete!"))) << window_->console().text().toStdString();
  // The last file written is the second batch's output, so panel 1 names second_.
  EXPECT_EQ(panel1(), QStringLiteral("Last created: ") + toQt(second_));
  EXPECT_FALSE(window_->statusPanels().progressBar()->isVisible());
  EXPECT_TRUE(testsupport::pathExists(first_));
  EXPECT_TRUE(testsupport::pathExists(second_));
  EXPECT_TRUE(boxes_.texts.empty());
}

// The button is clicked as soon as its caption reads "Cancel Processing", which is during batch 1.
// Batch 2 never runs, so second_ must not exist, while panel 2 keeps its "Written:" line naming
// first_.
TEST_F(WindowRunTest, CancelDuringTheFirstBatchSkipsTheSecond) {
  duringRun([&] {
    if (window_->processButton().text() == QStringLiteral("Cancel Processing")) window_->processButton().click();
  });
  fuse();
  EXPECT_TRUE(window_->console().text().endsWith(QStringLiteral("\nProcessing Cancelled"))) << window_->console().text().toStdString();
  EXPECT_FALSE(testsupport::pathExists(second_));
  EXPECT_EQ(window_->processButton().text(), QStringLiteral("Fuse Images"));
  EXPECT_EQ(panel1(), QStringLiteral("Processing Cancelled"));
  EXPECT_EQ(window_->statusPanels().panel(2)->text(), QStringLiteral("Written: ") + toQt(first_));
}

// "no-viewer" is a path inside the test folder, set as the opener program, and showing the final
// image is switched on. The two results that cannot be shown produce one notice, which counts
// them, instead of a message box. The run still writes second_.
TEST_F(WindowRunTest, AMissingViewerGivesOneNoticeThatLetsTheRunGoOn) {
  setOpenerProgram(files_.file("no-viewer"));
  static_cast<QAbstractButton*>(button(QStringLiteral("Show final image when complete")))->setChecked(true);
  fuse();
  // The opener is reset right after the run so the setting does not carry into later tests.
  setOpenerProgram("");
  EXPECT_TRUE(boxes_.texts.empty());
  EXPECT_TRUE(testsupport::pathExists(second_));
  // The notice is looked up among the window's children, so it must be parented to the window. It
  // is expected to be visible and non-modal once the run has ended.
  const QList<QMessageBox*> notices = window_->findChildren<QMessageBox*>();
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices.front()->isVisible());
  EXPECT_FALSE(notices.front()->isModal());
  EXPECT_TRUE(notices.front()->text().contains(QStringLiteral("Results not shown: 2")));
  notices.front()->close();
}

// On the first tick that sees the engine running with a process id, the test records the pid and
// closes the window. The child == 0 guard makes the close happen only once. The console must end
// with the batch-1 stop line followed by the cancel line.
TEST_F(WindowRunTest, ClosingDuringARunStopsTheEngineAndClosesTheWindow) {
  pid_t child = 0;
  bool closedWhileRunning = false;
  duringRun([&] {
    const BackgroundProcess& engine = window_->batch().engine();
    if (engine.running() && engine.processId() > 0 && child == 0) {
      child = engine.processId();
      window_->close();
      // This is read right after close() returns, so a true value means close() did not return
      // until the window was hidden.
      closedWhileRunning = !window_->isVisible();
    }
  });
  fuse();
  ASSERT_GT(child, 0);
  EXPECT_TRUE(closedWhileRunning);  // the close waited for the engine's end, then closed
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(window_->console().text().endsWith(QStringLiteral("\nBatch 1 stopped\nProcessing Cancelled")))
      << window_->console().text().toStdString();
  // The engine was reaped: no process of that number is left.
  EXPECT_EQ(::kill(child, 0), -1);
  // kill with signal 0 only probes for the pid. A result of -1 with ESRCH means no process has
  // that number any more.
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(testsupport::pathExists(second_));
  // The program settings file is expected even though the close interrupted a run.
  EXPECT_TRUE(testsupport::pathExists(programSettingsFile()));
  EXPECT_TRUE(boxes_.texts.empty());
}

// fuseImages must return while the engine still works. The zero-delay single shot runs on a later
// loop pass, and it records that the engine was still running then, which shows that events are
// handled during the run.
TEST_F(WindowRunTest, TheWindowHandlesEventsWhileTheEngineRuns) {
  bool handledDuringRun = false;
  window_->fuseImages();
  EXPECT_TRUE(window_->isRunning());  // the click returned while the engine works
  EXPECT_EQ(window_->processButton().text(), QStringLiteral("Cancel Processing"));
  QTimer::singleShot(0, window_.get(), [&] { handledDuringRun = window_->batch().engine().running(); });
  ran_ = true;
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->isRunning(); }, 120000));
  EXPECT_TRUE(handledDuringRun);
  EXPECT_TRUE(testsupport::pathExists(second_));
}

// The first click during a run turns the button into "Stopping...please wait". The second click
// starts nothing, so commandsRun holds only batch 1's command and second_ is never written.
TEST_F(WindowRunTest, ASecondClickDuringARunStopsItInsteadOfStartingAnother) {
  window_->fuseImages();
  ASSERT_TRUE(window_->isRunning());
  window_->processButton().click();  // "Cancel Processing"
  EXPECT_EQ(window_->processButton().text(), QStringLiteral("Stopping...please wait"));
  window_->processButton().click();  // nothing more
  ran_ = true;
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->isRunning(); }, 120000));
  EXPECT_EQ(window_->batch().commandsRun.size(), 1u);
  EXPECT_FALSE(testsupport::pathExists(second_));
  EXPECT_EQ(panel1(), QStringLiteral("Processing Cancelled"));
}

}  // namespace
