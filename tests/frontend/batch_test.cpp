// The batch controller: batch IDs, output names, progress, status texts,
// the temporary-file clean-up, and whole runs of the real engine on small
// images the tests write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/model/orvane_config.h"
#include "frontend/process/batch_controller.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/list_row_model.h"
#include "tests/frontend/hook_capture.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

namespace {

struct StatusRecorder : iStatusBar {
  std::map<int, std::string> panels;
  void setPanelText(int panel, const std::string& text) override { panels[panel] = text; }
};

struct ProgressRecorder : iProgressBar {
  std::vector<int> shown;
  int hides = 0;
  bool visible = false;
  void show(int value) override {
    shown.push_back(value);
    visible = true;
  }
  void hide() override {
    ++hides;
    visible = false;
  }
};

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class Batches : public ::testing::Test {
 protected:
  Batches() : config(std::make_shared<cOrvaneConfig>()), ctl(list, config) {
    ctl.statusBar = &status;
    ctl.progressBar = &progress;
    ctl.console = &console;
    ctl.enginePath = ORVANE_BIN;
    // Every piece is a new half second, so every piece moves the bar.
    ctl.clock = [this] { return ticks += 501; };
  }

  void addRow(const std::string& key, int batch, bool checked = true) {
    cListRow row;
    row.key = key;
    row.text = key;
    row.subItems = {std::to_string(batch), "40", "30", "0", "0", "", "", "", ""};
    row.checked = checked;
    ASSERT_TRUE(list.add(row));
  }
  // A small RGB TIFF; variant changes its brightness.
  std::string image(const std::string& name, int variant = 0) {
    std::string path = dir.file(name);
    testsupport::writeFile(path, metafix::rgbTiff(40, 30, [variant](int x, int y) {
      return std::array<int, 3>{(x * 5 + variant * 30) % 256, (y * 7 + variant * 20) % 256,
                                60 + variant * 40};
    }));
    return path;
  }

  testsupport::TempDir dir;
  cListRowModel list;
  std::shared_ptr<cOrvaneConfig> config;
  cBatchController ctl;
  StatusRecorder status;
  ProgressRecorder progress;
  cConsoleBuffer console;
  long long ticks = 0;
};

// ---- batch IDs and names --------------------------------------------------------

TEST_F(Batches, UsedAndNextBatchIds) {
  EXPECT_EQ(ctl.getNextBatchID(), 1);
  addRow("/a", 2);
  addRow("/b", 1, false);  // unchecked rows still use their ID
  addRow("/c", 2);
  addRow("/d", 4);
  EXPECT_EQ(ctl.getUsedBatchIDs(), (std::vector<int32_t>{2, 1, 4}));
  EXPECT_EQ(ctl.getNextBatchID(), 3);
  EXPECT_EQ(ctl.getBatchFiles(2), (std::vector<std::string>{"/a", "/c"}));
  EXPECT_TRUE(ctl.getBatchFiles(1).empty());
}

TEST_F(Batches, AllIdsUsedGives10000) {
  for (int id = 1; id <= 9999; ++id) addRow("/f" + std::to_string(id), id);
  EXPECT_EQ(ctl.getNextBatchID(), 10000);
}

TEST(BatchNames, AutomaticName) {
  std::vector<std::string> five;
  for (int i = 1; i <= 5; ++i) five.push_back("/img/IMG_" + std::to_string(i) + ".JPG");
  EXPECT_EQ(cBatchController::getAutoOutputName(five), "/img/IMG_1_IMG_5.tif");
  EXPECT_EQ(cBatchController::getAutoOutputName({"/img/a.tif"}), "/img/a_a.tif");
  EXPECT_EQ(cBatchController::getAutoOutputName({"/img/noext", "/x.y/last"}), "/img/noext_last.tif");
}

TEST(BatchNames, ManualNameIsNumberedOnlyForSeveralBatches) {
  cListRowModel list;
  cBatchController ctl(list, std::make_shared<cOrvaneConfig>());
  ctl.outputManual = true;
  ctl.outputName = "/out/res.tif";
  EXPECT_EQ(ctl.outputNameFor(1, 2, {"/a.jpg"}), "/out/res_0001.tif");
  EXPECT_EQ(ctl.outputNameFor(3, 2, {"/a.jpg"}), "/out/res_0003.tif");
  EXPECT_EQ(ctl.outputNameFor(3, 1, {"/a.jpg"}), "/out/res.tif");
  EXPECT_EQ(ctl.outputNameFor(12345, 2, {"/a.jpg"}), "/out/res_12345.tif");
  ctl.outputName = "/out.d/res";  // a '.' of the folder is no extension
  EXPECT_EQ(ctl.outputNameFor(7, 2, {"/a.jpg"}), "/out.d/res_0007");
  ctl.outputManual = false;
  EXPECT_EQ(ctl.outputNameFor(7, 2, {"/p/a.jpg", "/p/b.jpg"}), "/p/a_b.tif");
}

// ---- progress and status -----------------------------------------------------------

TEST_F(Batches, ProgressOfTheEnginesOutputExample) {
  const char* pieces[] = {"Output: /x/r.tif\nInput Images: 3\n", "[1/3] Analyzing /x/a.jpg", "...\n",
                          "[2/3] Analyzing /x/b.jpg", "...\n[3/3] Analyzing /x/c.jpg", "...\n",
                          "Fusing 3 images:\n  /x/a.jpg\n", "Collapsing", "....\nFinalizing...\n",
                          "Writing /x/r.tif\n"};
  for (const char* p : pieces) ctl.procListener_stdOutArrived(p);
  EXPECT_EQ(progress.shown, (std::vector<int>{20, 20, 40, 60, 60, 60, 80, 80, 80}));
}

TEST_F(Batches, ProgressWaitsHalfASecondBetweenUpdates) {
  long long now = 1000;
  ctl.clock = [&] { return now; };
  ctl.procListener_stdOutArrived("[1/3] Analyzing a");
  now += 500;
  ctl.procListener_stdOutArrived("[2/3] Analyzing b");
  EXPECT_EQ(progress.shown, (std::vector<int>{20}));
  now += 1;
  ctl.procListener_stdOutArrived(".");
  EXPECT_EQ(progress.shown, (std::vector<int>{20, 40}));
  EXPECT_EQ(ctl.stdoutLog, "[1/3] Analyzing a[2/3] Analyzing b.");
}

TEST_F(Batches, ProgressParserCases) {
  struct { const char* log; int value; } cases[] = {
      {"", -1},
      {"nothing to see", -1},
      {"[2/3] Pre-Processing a\n", 40},
      {"[1/1] Analyzing x\nCollapsing", 67},
      {"Collapsing", 50},       // no counter yet: n = 0
      {"[2/3] Analyzing x]", 40},
      {"]", 0},
  };
  for (const auto& c : cases) {
    ctl.stdoutLog = c.log;
    EXPECT_EQ(ctl.progressFromLog(), c.value) << c.log;
  }
}

TEST_F(Batches, StatusPanels) {
  ctl.setStatusText("one", 1);
  ctl.setStatusText("two", 2);
  ctl.setStatusText("other", 7);  // any other panel number means panel 1
  EXPECT_EQ(status.panels[1], "other");
  EXPECT_EQ(status.panels[2], "two");
  ctl.clearStatus(3);
  EXPECT_EQ(status.panels[2], "two");
  ctl.clearStatus(2);
  EXPECT_EQ(status.panels[2], "");
  EXPECT_EQ(status.panels[1], "other");
  ctl.clearStatus(-1);
  EXPECT_EQ(status.panels[1], "");
  ctl.setProgress(-1);
  EXPECT_EQ(progress.hides, 1);
}

// ---- temporary files -----------------------------------------------------------------

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) oldTmp_ = old;
    setenv("TMPDIR", tmp.path().c_str(), 1);
    priv = tmp.path() + "/orvane-" + std::to_string(geteuid());
  }
  void TearDown() override {
    if (oldTmp_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", oldTmp_.c_str(), 1);
  }
  testsupport::TempDir tmp;
  std::string priv;
  std::string oldTmp_;
};

TEST_F(TempFolder, IsThePrivateFolderOfTheEngine) {
  EXPECT_EQ(getTempDirectory(), priv + "/");
  struct stat st {};
  ASSERT_EQ(stat(priv.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFolder, ClearCacheRemovesOnlyTheImagesFilesInThePrivateFolder) {
  ASSERT_EQ(getTempDirectory(), priv + "/");
  for (const char* f : {"a00_t_5.tif", "a_jpg_5_1_1_cache.tif", "ab.tif", "b00_t_5.tif", "a"})
    testsupport::writeFile(priv + "/" + f, "x");
  testsupport::writeFile(tmp.file("a00_t_5.tif"), "outside");
  testsupport::writeFile(tmp.file("target.tif"), "keep");
  ASSERT_EQ(symlink(tmp.file("target.tif").c_str(), (priv + "/a_link.tif").c_str()), 0);
  ASSERT_EQ(mkdir((priv + "/a.d").c_str(), 0700), 0);
  cListRowModel list;
  cBatchController ctl(list, std::make_shared<cOrvaneConfig>());
  ctl.clearCache("/photos/a.jpg");
  std::vector<std::string> left = testsupport::listDir(priv);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a", "a.d", "a_link.tif", "b00_t_5.tif"}));
  EXPECT_TRUE(testsupport::pathExists(tmp.file("a00_t_5.tif")));
  EXPECT_EQ(testsupport::readFile(tmp.file("target.tif")), "keep");
}

TEST_F(TempFolder, WildcardCharactersInANameAreLiteral) {
  ASSERT_EQ(getTempDirectory(), priv + "/");
  testsupport::writeFile(priv + "/x00_t_1.tif", "x");
  testsupport::writeFile(priv + "/*00_t_1.tif", "x");
  cListRowModel list;
  cBatchController ctl(list, std::make_shared<cOrvaneConfig>());
  ctl.clearCache("/photos/*.jpg");
  EXPECT_EQ(testsupport::listDir(priv), std::vector<std::string>{"x00_t_1.tif"});
}

TEST_F(TempFolder, EmptyKeyStopsAtTheFirstImageWithoutFiles) {
  ASSERT_EQ(getTempDirectory(), priv + "/");
  testsupport::writeFile(priv + "/a00_t_1.tif", "x");
  testsupport::writeFile(priv + "/c00_t_1.tif", "x");
  auto config = std::make_shared<cOrvaneConfig>();
  for (const char* f : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}) {
    cFile file;
    file.filename = f;
    config->cFileCol.push_back(file);
  }
  cListRowModel list;
  cBatchController ctl(list, config);
  ctl.clearCache("");
  EXPECT_EQ(testsupport::listDir(priv), std::vector<std::string>{"c00_t_1.tif"});
}

TEST_F(TempFolder, SymlinkedPrivateFolderIsRefused) {
  testsupport::TempDir elsewhere;
  testsupport::writeFile(elsewhere.file("a00_t_1.tif"), "precious");
  ASSERT_EQ(symlink(elsewhere.path().c_str(), priv.c_str()), 0);
  EXPECT_EQ(getTempDirectory(), "");
  cListRowModel list;
  cBatchController ctl(list, std::make_shared<cOrvaneConfig>());
  ctl.clearCache("/p/a.jpg");
  EXPECT_EQ(testsupport::readFile(elsewhere.file("a00_t_1.tif")), "precious");
}

// ---- whole runs with the real engine ---------------------------------------------------

TEST_F(Batches, BatchesRunInTextOrderWithAutomaticNames) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 1), 1);
  addRow(image("c1.tif", 0), 2);
  addRow(image("c2.tif", 2), 2);
  addRow(image("b1.tif", 1), 10);
  addRow(image("b2.tif", 2), 10);
  MessageBoxCapture boxes;
  ctl.processButtonClick();
  ASSERT_TRUE(boxes.texts.empty()) << boxes.texts[0] << ctl.stdoutLog;
  ASSERT_EQ(ctl.commandsRun.size(), 3u);
  EXPECT_NE(ctl.commandsRun[0].find("a1_a2.tif"), std::string::npos);
  EXPECT_NE(ctl.commandsRun[1].find("b1_b2.tif"), std::string::npos);
  EXPECT_NE(ctl.commandsRun[2].find("c1_c2.tif"), std::string::npos);
  for (const char* out : {"a1_a2.tif", "b1_b2.tif", "c1_c2.tif"})
    EXPECT_TRUE(testsupport::pathExists(dir.file(out))) << out;
  const std::string& text = console.text();
  size_t first = text.find("\r\n[1/3] Processing batch:  2 images\r\n\r\n  [1/2] " + dir.file("a1.tif") +
                           "\r\n  [2/2] " + dir.file("a2.tif") +
                           "\r\n\r\n\r\nPlease wait while processing completes...\r\n\r\n");
  size_t second = text.find("[2/3] Processing batch:  2 images\r\n\r\n  [1/2] " + dir.file("b1.tif"));
  size_t third = text.find("[3/3] Processing batch:  2 images\r\n\r\n  [1/2] " + dir.file("c1.tif"));
  EXPECT_EQ(first, 0u) << text;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(third, std::string::npos);
  EXPECT_TRUE(endsWith(text, "\r\nProcessing Complete!")) << text;
  EXPECT_NE(text.find("Writing " + dir.file("b1_b2.tif")), std::string::npos);  // engine output
  EXPECT_EQ(status.panels[1], "Last created: " + dir.file("c1_c2.tif"));
  EXPECT_EQ(status.panels[2], "");
  EXPECT_EQ(ctl.processButtonCaption, CAPTION_IDLE);
  EXPECT_EQ(ctl.processButtonColour, COLOUR_IDLE);
  EXPECT_FALSE(progress.visible);
}

TEST_F(Batches, UncheckedBatchIsSkippedSilently) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 1), 1);
  addRow(image("u1.tif", 2), 2, false);
  addRow(image("u2.tif", 0), 2, false);
  ctl.processButtonClick();
  ASSERT_EQ(ctl.commandsRun.size(), 1u);
  EXPECT_TRUE(testsupport::pathExists(dir.file("a1_a2.tif")));
  EXPECT_FALSE(testsupport::pathExists(dir.file("u1_u2.tif")));
  EXPECT_EQ(console.text().find("[2/2] Processing batch"), std::string::npos);
  EXPECT_NE(console.text().find("[1/2] Processing batch"), std::string::npos);
  EXPECT_TRUE(endsWith(console.text(), "\r\nProcessing Complete!"));
}

TEST_F(Batches, ManualNamesAreNumberedPerBatch) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 1), 1);
  addRow(image("c1.tif", 1), 3);
  addRow(image("c2.tif", 2), 3);
  ctl.outputManual = true;
  ctl.outputName = dir.file("res.tif");
  ctl.processButtonClick();
  EXPECT_TRUE(testsupport::pathExists(dir.file("res_0001.tif")));
  EXPECT_TRUE(testsupport::pathExists(dir.file("res_0003.tif")));
  EXPECT_FALSE(testsupport::pathExists(dir.file("res.tif")));
  EXPECT_EQ(status.panels[1], "Last created: " + dir.file("res_0003.tif"));
}

TEST_F(Batches, EmptyManualNameLetsTheEngineNameTheResult) {
  addRow(image("a1.tif", 0), 3);
  addRow(image("a2.tif", 1), 3);
  ctl.outputManual = true;
  ctl.outputName = "";
  ctl.launchDirectory = dir.path();
  ctl.processButtonClick();
  ASSERT_EQ(ctl.commandsRun.size(), 1u);
  EXPECT_EQ(ctl.commandsRun[0].find(" -o "), std::string::npos) << ctl.commandsRun[0];
  EXPECT_EQ(ctl.lastErrorCode, 0) << ctl.stdoutLog;
  EXPECT_EQ(status.panels[1], "Last created: ");
  EXPECT_EQ(testsupport::listDir(dir.path()).size(), 3u);  // the inputs and the engine's result
}

TEST_F(Batches, FiveImagesGetTheAutomaticName) {
  for (int i = 1; i <= 5; ++i) addRow(image("IMG_" + std::to_string(i) + ".tif", i % 3), 1);
  ctl.processButtonClick();
  EXPECT_TRUE(testsupport::pathExists(dir.file("IMG_1_IMG_5.tif"))) << ctl.stdoutLog;
}

TEST_F(Batches, EngineFailureStopsBeforeTheNextBatchAndStillCompletes) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 1), 1);
  std::string broken = dir.file("b1.tif");
  testsupport::writeFile(broken, "this is no TIFF file");
  addRow(broken, 2);
  addRow(image("b2.tif", 1), 2);
  addRow(image("c1.tif", 0), 3);
  addRow(image("c2.tif", 2), 3);
  MessageBoxCapture boxes;
  ctl.processButtonClick();
  ASSERT_EQ(ctl.commandsRun.size(), 2u);
  EXPECT_FALSE(testsupport::pathExists(dir.file("c1_c2.tif")));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "An error was encountered processing batch 2\r\n\r\nProcessing returned : " +
                                std::to_string(ctl.lastErrorCode) + "\r\n");
  EXPECT_NE(ctl.lastErrorCode, 0);
  EXPECT_TRUE(endsWith(console.text(), "\r\nProcessing Complete!"));
  EXPECT_EQ(status.panels[2], "");  // the error text is replaced by the completion texts
  EXPECT_EQ(status.panels[1], "Last created: " + dir.file("b1_b2.tif"));
}

TEST_F(Batches, CancelDuringTheFirstBatchStopsAfterIt) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 1), 1);
  addRow(image("b1.tif", 1), 2);
  addRow(image("b2.tif", 2), 2);
  addRow(image("c1.tif", 0), 3);
  addRow(image("c2.tif", 2), 3);
  bool pressed = false;
  ctl.eventPump = [&] {
    // The user presses "Cancel Processing" while the first engine run goes on.
    if (!pressed && ctl.runner() != nullptr && ctl.processButtonCaption == CAPTION_RUNNING) {
      pressed = true;
      ctl.processButtonClick();
      EXPECT_EQ(ctl.processButtonCaption, CAPTION_STOPPING);
      EXPECT_EQ(ctl.processButtonColour, COLOUR_STOPPING);
    }
  };
  ctl.processButtonClick();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(ctl.commandsRun.size(), 1u);
  EXPECT_TRUE(testsupport::pathExists(dir.file("a1_a2.tif")));
  EXPECT_FALSE(testsupport::pathExists(dir.file("b1_b2.tif")));
  EXPECT_TRUE(endsWith(console.text(), "\r\nProcessing Cancelled")) << console.text();
  EXPECT_EQ(console.text().find("Processing Complete!"), std::string::npos);
  EXPECT_EQ(ctl.processButtonCaption, CAPTION_IDLE);
  EXPECT_FALSE(progress.visible);
}

TEST_F(Batches, RealEngineMovesTheBarThroughTheAnalysisAndCollapsing) {
  config->iterationCount = 1;
  addRow(image("p1.tif", 0), 1);
  addRow(image("p2.tif", 1), 1);
  addRow(image("p3.tif", 2), 1);
  ctl.processButtonClick();
  ASSERT_FALSE(progress.shown.empty()) << ctl.stdoutLog;
  for (size_t i = 0; i < progress.shown.size(); ++i) {
    int v = progress.shown[i];
    EXPECT_TRUE(v == 20 || v == 40 || v == 60 || v == 80) << v;
    if (i > 0) {
      EXPECT_GE(v, progress.shown[i - 1]);
    }
  }
  EXPECT_EQ(progress.shown.back(), 80);
  EXPECT_FALSE(progress.visible);
}

TEST_F(Batches, MissingEngineIsReportedAsABatchError) {
  addRow(image("a1.tif", 0), 1);
  ctl.enginePath = dir.file("no-engine");
  MessageBoxCapture boxes;
  ctl.processButtonClick();
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[0], "CreateProcess failed. Error: 2");
  EXPECT_EQ(boxes.texts[1], "An error was encountered processing batch 1\r\n\r\nProcessing returned : 2\r\n");
  EXPECT_EQ(ctl.lastErrorCode, 2);
}

}  // namespace
