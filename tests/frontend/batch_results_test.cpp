// What a run tells the user at its end: the engine's reason when a batch
// fails, and every result written, each of which (or its folder) opens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/batch/batch_controller.h"
#include "frontend/batch/image_list.h"
#include "frontend/config/orvane_config.h"
#include "frontend/util/queue_dispatcher.h"
#include "frontend/util/utilities.h"
#include "tests/frontend/hook_capture.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

namespace {

class BatchRunEnd : public ::testing::Test {
 protected:
  // The controller gets the shared configuration and the test's dispatcher, and each test starts
  // with the real engine binary.
  BatchRunEnd() : config(std::make_shared<OrvaneConfig>()), ctl(list, config, dispatcher) {
    ctl.enginePath = ORVANE_BIN;
  }
  ~BatchRunEnd() override { setOpenerProgram(""); }

  void addRow(const std::string& path, int batch) {
    ImageRow row;
    row.path = path;
    row.batchId = batch;
    row.checked = true;
    ASSERT_TRUE(list.add(row));
  }
  // Writes a 40x30 RGB TIFF. `variant` shifts the colours so that the images of one batch differ
  // from each other.
  std::string image(const std::string& name, int variant) {
    const std::string path = dir.file(name);
    testsupport::writeFile(path, metafix::rgbTiff(40, 30, [variant](int x, int y) {
      return std::array<int, 3>{(x * 5 + variant * 30) % 256, (y * 7 + variant * 20) % 256, 60 + variant * 40};
    }));
    return path;
  }
  // Writes a shell script into the test folder and makes it executable (0755), so it can serve as
  // the engine or as the opener.
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir.file(name);
    testsupport::writeFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
  }
  void runToEnd() {
    ctl.processButtonClick();
    ASSERT_TRUE(dispatcher.runUntil([&] { return ctl.runState() == RunState::Idle; }, 120000));
  }
  // A stand-in for xdg-open that writes what it was asked to open.
  void standInOpener() {
    setOpenerProgram(script("opener", "printf '%s\\n' \"$1\" > \"" + dir.file("asked.tmp") + "\"\nmv \"" +
                                          dir.file("asked.tmp") + "\" \"" + dir.file("asked") + "\"\n"));
  }
  // What the stand-in was asked to open (it runs detached, so wait for it).
  std::string opened() {
    const std::string asked = dir.file("asked");
    // Polls up to 500 times at 10 ms, so it waits about 5 s for the detached opener.
    for (int i = 0; i < 500 && !testsupport::pathExists(asked); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Returns a readable marker instead of failing, so the expectation shows what went wrong.
    if (!testsupport::pathExists(asked)) return "<nothing>";
    std::string text = testsupport::readFile(asked);
    // Removing the file makes the next opened() call wait for a new request rather than read this
    // one again.
    std::remove(asked.c_str());
    return text;
  }

  testsupport::TempDir dir;
  ImageList list;
  std::shared_ptr<OrvaneConfig> config;
  QueueDispatcher dispatcher;
  BatchController ctl;
};

struct ReasonCase {
  const char* name;
  const char* output;
  const char* expected;  // appended to the two lines every failure shows
};

// Cases: no output adds nothing; a fatal line is found even when it follows progress dots on the
// same line; of two fatal lines the last wins; without a fatal line the last non-blank line is
// used.
const ReasonCase kReasonCases[] = {
    {"noOutput", "", ""},
    {"fatalLine", "[1/2] Analyzing a.tif...\nFatal Error: Cannot read b.tif\n",
     "\r\nFatal Error: Cannot read b.tif\r\n\r\nImages: a.tif, b.tif\r\n"},
    {"fatalAfterDots", "[2/2] Analyzing b.tif.....Fatal Error: Out of memory\r\n",
     "\r\nFatal Error: Out of memory\r\n\r\nImages: a.tif, b.tif\r\n"},
    {"lastOfTwoFatalLines", "Fatal Error: first\nFatal Error: second\n",
     "\r\nFatal Error: second\r\n\r\nImages: a.tif, b.tif\r\n"},
    {"noFatalLineGivesTheLastLine", "Loading\nSegmentation fault\n\n",
     "\r\nSegmentation fault\r\n\r\nImages: a.tif, b.tif\r\n"},
};

class FailureReasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(FailureReasons, FollowTheStatusLines) {
  const ReasonCase& c = GetParam();
  // batchErrorText takes the batch id, the exit code, the engine's output and the batch files. The
  // files are listed by file name only, after the reason.
  EXPECT_EQ(batchErrorText(3, 1, c.output, {"/p/a.tif", "/p/b.tif"}),
            "An error was encountered processing batch 3\r\n\r\nProcessing returned : 1\r\n" + std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureReasons, ::testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchRunEnd, AFailingEngineFatalLineIsInTheMessageAndNotTheEarlierBatches) {
  // The first batch's engine complains without failing; only the failing
  // batch's own output counts.
  ctl.enginePath = script("engine", "case \"$*\" in *b1.tif*) echo 'Fatal Error: Cannot read b1.tif'; exit 1;; esac\n"
                                    "echo 'Fatal Error: not this one'\nexit 0\n");
  // The script fails only when its arguments contain b1.tif. Batch 1 prints a fatal line but exits
  // 0, so that line must not reach the message.
  addRow(image("a1.tif", 0), 1);
  addRow(image("b1.tif", 1), 2);
  MessageBoxCapture boxes;
  runToEnd();
  // Only the failing batch produces a box, since an exit of 0 shows none.
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0],
            "An error was encountered processing batch 2\r\n\r\nProcessing returned : 1\r\n\r\n"
            "Fatal Error: Cannot read b1.tif\r\n\r\nImages: b1.tif\r\n");
  EXPECT_EQ(ctl.lastOutcome, RunOutcome::Failed);
}

TEST_F(BatchRunEnd, TheRealEngineReasonComesWithTheBatchImages) {
  addRow(image("a1.tif", 0), 1);
  const std::string broken = dir.file("a2.tif");
  // A file that is no TIFF makes the real engine fail. Only the start of its reason is fixed here,
  // not its wording.
  testsupport::writeFile(broken, "this is no TIFF file");
  addRow(broken, 1);
  MessageBoxCapture boxes;
  runToEnd();
  ASSERT_EQ(boxes.texts.size(), 1u);
  const std::string& text = boxes.texts[0];
  EXPECT_EQ(text.rfind("An error was encountered processing batch 1\r\n\r\nProcessing returned : 1\r\n\r\nFatal Error: ", 0),
            0u) << text;
  EXPECT_NE(text.find("\r\n\r\nImages: a1.tif, a2.tif\r\n"), std::string::npos) << text;
}

TEST_F(BatchRunEnd, EveryResultOfTwoBatchesIsListedAndOpens) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 2), 1);
  addRow(image("b1.tif", 1), 2);
  addRow(image("b2.tif", 3), 2);
  // Before any run nothing has been written, so there is no folder to open.
  EXPECT_FALSE(ctl.openLastFolder());  // nothing written yet
  runToEnd();
  ASSERT_EQ(ctl.lastOutcome, RunOutcome::Complete) << ctl.stdoutLog;
  // Automatic names join the first and last file names of each batch in the inputs' folder, for
  // example a1 and a2 give a1_a2.tif.
  const std::vector<std::string> expected = {dir.file("a1_a2.tif"), dir.file("b1_b2.tif")};
  EXPECT_EQ(ctl.created, expected);
  EXPECT_EQ(ctl.lastCreated, expected[1]);

  standInOpener();
  // The second argument selects the folder: false opens the written file, true opens the folder it
  // is in.
  EXPECT_TRUE(ctl.openWritten(expected[0], false));
  EXPECT_EQ(opened(), expected[0] + "\n");
  EXPECT_TRUE(ctl.openWritten(expected[1], true));
  EXPECT_EQ(opened(), dir.path() + "\n");
  EXPECT_TRUE(ctl.openLastFolder());
  EXPECT_EQ(opened(), dir.path() + "\n");
  // Only what the run wrote opens.
  EXPECT_FALSE(ctl.openWritten(dir.file("a1.tif"), false));
  EXPECT_FALSE(ctl.openWritten("", true));

  // A second run starts a fresh list.
  list.clear();
  addRow(image("c1.tif", 0), 4);
  addRow(image("c2.tif", 2), 4);
  runToEnd();
  // A second run replaces the list of written files instead of adding to it, so the first run's
  // result no longer opens.
  EXPECT_EQ(ctl.created, std::vector<std::string>{dir.file("c1_c2.tif")});
  EXPECT_FALSE(ctl.openWritten(expected[0], false));
}

TEST_F(BatchRunEnd, ARelativeManualNameOpensFromTheEngineFolder) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 2), 1);
  ctl.outputManual = true;
  ctl.outputName = "fused.tif";
  // The engine runs in launchDirectory, so a relative manual name is written there.
  ctl.launchDirectory = dir.path();
  runToEnd();
  // `created` keeps the name exactly as given, and openWritten resolves it against launchDirectory
  // before passing it to the opener.
  ASSERT_EQ(ctl.created, std::vector<std::string>{"fused.tif"});
  ASSERT_TRUE(testsupport::pathExists(dir.file("fused.tif")));
  standInOpener();
  EXPECT_TRUE(ctl.openWritten("fused.tif", false));
  EXPECT_EQ(opened(), dir.file("fused.tif") + "\n");
}

}  // namespace
