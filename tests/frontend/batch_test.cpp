// The batch controller: batch IDs, output names, progress, status texts,
// the temporary-file clean-up, and whole runs of the real engine on small
// images the tests write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/config/orvane_config.h"
#include "frontend/batch/batch_controller.h"
#include "frontend/engine_client/engine_files.h"
#include "frontend/util/queue_dispatcher.h"
#include "frontend/util/file_checker.h"
#include "frontend/util/gui_services.h"
#include "frontend/batch/image_list.h"
#include "frontend/util/utilities.h"
#include "tests/frontend/hook_capture.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Keeps the latest text per panel. operator[] on an unset panel yields an empty string, so a check
// for "" holds both for a cleared panel and for one never set.
struct StatusRecorder : StatusBar {
  std::map<int, std::string> panels;
  void setPanelText(int panel, const std::string& text) override { panels[panel] = text; }
};

// `shown` keeps every value in order, `hides` counts hide calls, and `visible` is the state after
// the last call.
struct ProgressRecorder : ProgressBar {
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

// The size check comes first, because `s.size() - end.size()` is unsigned and would wrap for a
// shorter `s`.
bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class Batches : public ::testing::Test {
 protected:
  Batches() : config(std::make_shared<OrvaneConfig>()), ctl(list, config, dispatcher) {
    ctl.statusBar = &status;
    ctl.progressBar = &progress;
    ctl.console = &console;
    // Tests that need a controllable child replace this with sleepingEngine().
    ctl.enginePath = ORVANE_BIN;
    // Every piece is a new half second, so every piece moves the bar.
    ctl.clock = [this] { return ticks += 501; };
  }

  void addRow(const std::string& key, int batch, bool checked = true) {
    ImageRow row;
    row.path = key;
    row.batchId = batch;
    // 40x30 matches what image() writes. Rows added with `checked` false still occupy their batch
    // ID.
    row.details.width = 40;
    row.details.height = 30;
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
  // Clicks the process button and handles the engine's reports until the
  // run has ended, calling whileRunning between them.
  void runToEnd(const std::function<void()>& whileRunning = {}) {
    // The click only starts the run. The engine's reports are handled while the dispatcher runs,
    // and whileRunning is called on each check until the state is Idle.
    ctl.processButtonClick();
    ASSERT_TRUE(dispatcher.runUntil(
        [&] {
          if (ctl.runState() == RunState::Idle) return true;
          if (whileRunning) whileRunning();
          return false;
        },
        120000));
  }
  // A stand-in engine that says "started" and runs until it is stopped.
  std::string sleepingEngine() {
    std::string engine = dir.file("engine.sh");
    // "started" lets a test wait until the engine really runs. `exec` makes the stop signal reach
    // sleep directly instead of a waiting shell.
    testsupport::writeFile(engine, "#!/bin/sh\necho started\nexec sleep 30\n");
    chmod(engine.c_str(), 0755);
    return engine;
  }

  testsupport::TempDir dir;
  ImageList list;
  std::shared_ptr<OrvaneConfig> config;
  QueueDispatcher dispatcher;
  BatchController ctl;
  StatusRecorder status;
  ProgressRecorder progress;
  ConsoleBuffer console;
  // The clock value the constructor's clock advances by 501 on each call.
  long long ticks = 0;
};

// ---- batch IDs and names --------------------------------------------------------

TEST_F(Batches, UsedAndNextBatchIds) {
  // With no rows the first free ID is 1.
  EXPECT_EQ(ctl.getNextBatchID(), 1);
  addRow("/a", 2);
  addRow("/b", 1, false);  // unchecked rows still use their ID
  addRow("/c", 2);
  addRow("/d", 4);
  // IDs come once each, in the order they first appear in the list, unchecked rows included: 2, 1,
  // 4.
  EXPECT_EQ(ctl.getUsedBatchIDs(), (std::vector<int32_t>{2, 1, 4}));
  // The next ID is the smallest unused positive one: 1 and 2 are taken, so 3.
  EXPECT_EQ(ctl.getNextBatchID(), 3);
  // Only checked rows are batch files, so batch 1, whose only row is unchecked, has none.
  EXPECT_EQ(ctl.getBatchFiles(2), (std::vector<std::string>{"/a", "/c"}));
  EXPECT_TRUE(ctl.getBatchFiles(1).empty());
}

TEST_F(Batches, AllIdsUsedGives10000) {
  // When every ID from 1 to 9999 is used, the next is 10000.
  for (int id = 1; id <= 9999; ++id) addRow("/f" + std::to_string(id), id);
  EXPECT_EQ(ctl.getNextBatchID(), 10000);
}

TEST(BatchNames, AutomaticName) {
  std::vector<std::string> five;
  for (int i = 1; i <= 5; ++i) five.push_back("/img/IMG_" + std::to_string(i) + ".JPG");
  // The name is the first file's folder, its base name, "_", the last file's base name, and
  // ".tif". A single file is used as both ends, giving a_a.tif.
  EXPECT_EQ(BatchController::getAutoOutputName(five), "/img/IMG_1_IMG_5.tif");
  EXPECT_EQ(BatchController::getAutoOutputName({"/img/a.tif"}), "/img/a_a.tif");
  // The folder comes from the first file, and the dot in "/x.y" is not taken as an extension.
  EXPECT_EQ(BatchController::getAutoOutputName({"/img/noext", "/x.y/last"}), "/img/noext_last.tif");
}

TEST(BatchNames, AutomaticNameCutsOnlyTheFileNamesExtension) {
  // Only the extension of the last path part is cut: "b.tar.gz" loses only ".gz", and the dots in
  // "x.y" and ".hidden" are kept.
  struct { std::vector<std::string> files; const char* name; } cases[] = {
      {{"/i/x.y/IMG_1", "/i/x.y/IMG_2"}, "/i/x.y/IMG_1_IMG_2.tif"},
      {{"/i/x.y/IMG_1.JPG", "/i/x.y/IMG_2.JPG"}, "/i/x.y/IMG_1_IMG_2.tif"},
      {{"/i/.hidden/a", "/i/.hidden/b.tar.gz"}, "/i/.hidden/a_b.tar.tif"},
      {{"rel.d/a", "rel.d/b"}, "rel.d/a_b.tif"},
  };
  for (const auto& c : cases) EXPECT_EQ(BatchController::getAutoOutputName(c.files), c.name);
}

TEST(BatchNames, ManualNameIsNumberedOnlyForSeveralBatches) {
  ImageList list;
  QueueDispatcher dispatcher;
  BatchController ctl(list, std::make_shared<OrvaneConfig>(), dispatcher);
  ctl.outputManual = true;
  ctl.outputName = "/out/res.tif";
  // outputNameFor takes the batch ID, the number of batches and the files. With several batches
  // the ID is padded to four digits before the extension: 1 gives res_0001.tif, and 12345 is kept
  // whole.
  EXPECT_EQ(ctl.outputNameFor(1, 2, {"/a.jpg"}), "/out/res_0001.tif");
  EXPECT_EQ(ctl.outputNameFor(3, 2, {"/a.jpg"}), "/out/res_0003.tif");
  // With a single batch the manual name is used as it stands.
  EXPECT_EQ(ctl.outputNameFor(3, 1, {"/a.jpg"}), "/out/res.tif");
  EXPECT_EQ(ctl.outputNameFor(12345, 2, {"/a.jpg"}), "/out/res_12345.tif");
  ctl.outputName = "/out.d/res";  // a '.' of the folder is no extension
  // Without an extension the number goes at the end of the name.
  EXPECT_EQ(ctl.outputNameFor(7, 2, {"/a.jpg"}), "/out.d/res_0007");
  ctl.outputManual = false;
  // With the manual choice off, the automatic name from the batch's files is used.
  EXPECT_EQ(ctl.outputNameFor(7, 2, {"/p/a.jpg", "/p/b.jpg"}), "/p/a_b.tif");
}

// ---- progress and status -----------------------------------------------------------

TEST_F(Batches, ProgressOfTheEnginesOutputExample) {
  // Machine lines cut anywhere, also inside a line; the human lines that
  // look like progress ("[k/n]", "Collapsing") move nothing.
  const char* pieces[] = {"Output: /x/r.tif\nInput Images: 3\n@lev", "els 9\n[1/3] Analyzing /x/a.jpg",
                          "...\n@progress 0.2", "00\n", "[2/3] Analyzing /x/b.jpg", "...\n@progress 0.400\n",
                          "[3/3] Analyzing /x/c.jpg...\n@progress 0.600\n", "Collapsing", "....\nFinalizing...\n",
                          "Writing /x/r.tif\n@progress 1.000\n@output /x/r.tif\n"};
  // Machine lines such as "@levels" and "@progress" are removed from stdoutLog even when split
  // over pieces, as "@lev" + "els 9" is. "@progress 0.2" is read only once "00\n" completes the
  // line.
  for (const char* p : pieces) ctl.procListener_stdOutArrived(p);
  // Each piece's clock value is 501 past the last, so every piece after the first complete value
  // shows the bar again. Pieces 1 to 3 show nothing; then 20 from "00\n", 20 again, 40, 60, 60 for
  // "Collapsing", 60, and 100.
  EXPECT_EQ(progress.shown, (std::vector<int>{20, 20, 40, 60, 60, 60, 100}));
  // Human lines are kept whole, "Collapsing" joined with its dots, while every "@" line is left
  // out.
  EXPECT_EQ(ctl.stdoutLog,
            "Output: /x/r.tif\nInput Images: 3\n[1/3] Analyzing /x/a.jpg...\n[2/3] Analyzing /x/b.jpg...\n"
            "[3/3] Analyzing /x/c.jpg...\nCollapsing....\nFinalizing...\nWriting /x/r.tif\n");
}

TEST_F(Batches, ProgressWaitsHalfASecondBetweenUpdates) {
  // A fixed clock lets the test move time by hand.
  long long now = 1000;
  ctl.clock = [&] { return now; };
  ctl.procListener_stdOutArrived("[1/3] Analyzing a\n@progress 0.2\n");
  now += 500;
  // 500 ms after the last update is not enough, so 40 is known but not shown.
  ctl.procListener_stdOutArrived("[2/3] Analyzing b\n@progress 0.4\n");
  EXPECT_EQ(progress.shown, (std::vector<int>{20}));
  // One millisecond more passes the half second, so even a piece holding only "." shows the
  // waiting 40.
  now += 1;
  ctl.procListener_stdOutArrived(".");
  EXPECT_EQ(progress.shown, (std::vector<int>{20, 40}));
  // That piece is still logged.
  EXPECT_EQ(ctl.stdoutLog, "[1/3] Analyzing a\n[2/3] Analyzing b\n.");
}

TEST_F(Batches, ProgressLineCases) {
  // progressFromLog is -1 until a complete, valid "@progress" line sits at the start of a line. A
  // value that is not a number or lies outside 0..1 is skipped and the last good value is kept.
  struct { const char* output; int value; } cases[] = {
      {"", -1},
      {"nothing to see\n", -1},
      {"[2/3] Pre-Processing a\nCollapsing\n", -1},  // human lines are not read
      {"@progress 0.420\n", 42},
      {"@progress 0\n@progress 1\n", 100},
      {"@progress 0.005\n", 1},
      {"@progress 0.3\n@progress x\n", 30},       // a bad value keeps the last good one
      {"@progress 0.3\n@progress 1.5\n", 30},
      {"@progress -0.1\n", -1},
      {"@progress 0.7", -1},                       // a line still arriving
      {"x @progress 0.7\n", -1},                  // only at the start of a line
      {"a /p/@progress 0.9\n@levels 9\n", -1},
  };
  for (const auto& c : cases) {
    ImageList rows;
    // A fresh controller per case keeps one case's progress from carrying into the next.
    BatchController fresh(rows, config, dispatcher);
    fresh.procListener_stdOutArrived(c.output);
    EXPECT_EQ(fresh.progressFromLog(), c.value) << c.output;
  }
  // The fraction is rounded half up to a percent: 0.994 gives 99, 0.995 gives 100, and 0.005 gives
  // 1.
  EXPECT_EQ(progressPercent("0.994"), 99);
  EXPECT_EQ(progressPercent("0.995"), 100);
  EXPECT_EQ(progressPercent(""), -1);
}

TEST_F(Batches, StatusPanels) {
  ctl.setStatusText("one", 1);
  ctl.setStatusText("two", 2);
  // Panel 2 is its own panel. Any other number, 7 here, writes panel 1 and overwrites "one".
  ctl.setStatusText("other", 7);  // any other panel number means panel 1
  EXPECT_EQ(status.panels[1], "other");
  EXPECT_EQ(status.panels[2], "two");
  // clearStatus(3) clears nothing, 2 clears panel 2, and -1 clears panel 1.
  ctl.clearStatus(3);
  EXPECT_EQ(status.panels[2], "two");
  ctl.clearStatus(2);
  EXPECT_EQ(status.panels[2], "");
  EXPECT_EQ(status.panels[1], "other");
  ctl.clearStatus(-1);
  EXPECT_EQ(status.panels[1], "");
  // A negative progress value hides the bar.
  ctl.setProgress(-1);
  EXPECT_EQ(progress.hides, 1);
}

// ---- temporary files -----------------------------------------------------------------

class TempFolder : public ::testing::Test {
 protected:
  // TMPDIR points into the test folder, so the private folder, named "orvane-" plus the effective
  // user ID, is created there.
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) oldTmp_ = old;
    setenv("TMPDIR", tmp.path().c_str(), 1);
    priv = tmp.path() + "/orvane-" + std::to_string(geteuid());
  }
  // Restores the environment. A TMPDIR that was not set before is removed again.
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
  // The path ends in "/", and the folder is created with mode 0700.
  EXPECT_EQ(getTempDirectory(), priv + "/");
  struct stat st {};
  ASSERT_EQ(stat(priv.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The names the engine gives an image's files, written here as fixtures:
// the engine alone matches them (orvane --clear-cache).
std::string sum(const std::string& path) {
  // Length plus the sum of the bytes read as signed chars, in decimal. For example "ab" gives 2 +
  // 97 + 98 = 197.
  int total = static_cast<int>(path.size());
  for (char c : path) total += static_cast<signed char>(c);
  return std::to_string(total);
}
std::string digest(const std::string& path) {
  // A 64-bit hash: each byte is XORed in and then multiplied by the constant, and the result is
  // printed as 16 zero-padded lowercase hex digits (17 chars with the terminator).
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

TEST_F(TempFolder, ClearCacheRemovesOnlyTheImagesFilesInThePrivateFolder) {
  ASSERT_EQ(getTempDirectory(), priv + "/");
  const std::string a = "/photos/a.jpg";
  // The cache name is the short name with its dot as "_", the digest, and a fixed tail. The level
  // name is the first letter, "00_l_" and the sum.
  const std::string cache = "a_jpg_" + digest(a) + "_2500_0_cache.tif";
  const std::string level = "a00_l_" + sum(a) + ".tif";
  // ab.jpg's files share the prefix "a" but carry ab's digest, so they must stay.
  const std::string other = "ab_jpg_" + digest("/photos/ab.jpg") + "_2500_0_cache.tif";
  for (const std::string& f : {cache, level, other, std::string("ab.tif"), std::string("a")})
    testsupport::writeFile(priv + "/" + f, "x");
  // The same level name outside the private folder is left alone.
  testsupport::writeFile(tmp.file(level), "outside");
  testsupport::writeFile(tmp.file("target.tif"), "keep");
  const std::string link = "a01_l_" + sum(a) + ".tif";
  // A link and a folder carry a's level names, yet both stay and the link's target is unchanged.
  // Only regular files in the private folder go.
  ASSERT_EQ(symlink(tmp.file("target.tif").c_str(), (priv + "/" + link).c_str()), 0);
  ASSERT_EQ(mkdir((priv + "/a02_l_" + sum(a) + ".tif").c_str(), 0700), 0);
  ImageList list;
  QueueDispatcher dispatcher;
  BatchController ctl(list, std::make_shared<OrvaneConfig>(), dispatcher);
  ctl.enginePath = ORVANE_BIN;
  ctl.clearCache(a);
  std::vector<std::string> left = testsupport::listDir(priv);
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"a", "a02_l_" + sum(a) + ".tif", link, "ab.tif", other};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_TRUE(testsupport::pathExists(tmp.file(level)));
  EXPECT_EQ(testsupport::readFile(tmp.file("target.tif")), "keep");
}

TEST_F(TempFolder, WildcardCharactersInANameAreLiteral) {
  ASSERT_EQ(getTempDirectory(), priv + "/");
  // The '*' is taken literally: only the file named with a leading "*" goes, and x00's file, which
  // a wildcard would match, stays.
  const std::string star = "/photos/*.jpg";
  const std::string x = "x00_t_" + sum(star) + ".tif";
  testsupport::writeFile(priv + "/" + x, "x");
  testsupport::writeFile(priv + "/*00_t_" + sum(star) + ".tif", "x");
  ImageList list;
  QueueDispatcher dispatcher;
  BatchController ctl(list, std::make_shared<OrvaneConfig>(), dispatcher);
  ctl.enginePath = ORVANE_BIN;
  ctl.clearCache(star);
  EXPECT_EQ(testsupport::listDir(priv), std::vector<std::string>{x});
}

TEST_F(TempFolder, EmptyKeyGoesOnOverEveryImage) {
  ASSERT_EQ(getTempDirectory(), priv + "/");
  // b has no files; a's and c's files go all the same.
  testsupport::writeFile(priv + "/a00_t_" + sum("/p/a.jpg") + ".tif", "x");
  testsupport::writeFile(priv + "/c_jpg_" + digest("/p/c.jpg") + "_5000_0_cache.tif", "x");
  testsupport::writeFile(priv + "/d_jpg_" + digest("/p/d.jpg") + "_5000_0_cache.tif", "x");
  std::vector<ImageFile> images;
  for (const char* f : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}) {
    ImageFile file;
    file.filename = f;
    images.push_back(file);
  }
  std::vector<std::string> log;
  // setDebugLogHandler returns the handler it replaces, which is put back after the call.
  DebugLogHandler old = setDebugLogHandler([&](const std::string& line) { log.push_back(line); });
  // An empty key goes over every listed image and returns 2, for a and c. b, which has no files,
  // logs one error and does not stop the loop. d is not listed and keeps its file.
  EXPECT_EQ(clearCache("", images, ORVANE_BIN), 2);
  setDebugLogHandler(old);
  EXPECT_EQ(testsupport::listDir(priv),
            std::vector<std::string>{"d_jpg_" + digest("/p/d.jpg") + "_5000_0_cache.tif"});
  EXPECT_EQ(std::count(log.begin(), log.end(), "clearCache error: 53: File not found"), 1);
}

TEST_F(TempFolder, ControllerClearsTheFilesOfItsConfigurationsImages) {
  ASSERT_EQ(getTempDirectory(), priv + "/");
  auto config = std::make_shared<OrvaneConfig>();
  for (const char* f : {"/p/a.jpg", "/p/b.jpg"}) {
    ImageFile file;
    file.filename = f;
    config->imageFiles.push_back(file);
    // The level file's name starts with the first letter of the image's short name.
    testsupport::writeFile(priv + "/" + FileChecker::shortName(f).substr(0, 1) + "00_l_" + sum(f) + ".tif",
                           "x");
  }
  ImageList list;
  QueueDispatcher dispatcher;
  BatchController ctl(list, config, dispatcher);
  ctl.enginePath = ORVANE_BIN;
  // With an empty key the controller goes over its configuration's imageFiles, so both images'
  // files go.
  ctl.clearCache("");
  EXPECT_TRUE(testsupport::listDir(priv).empty());
}

TEST_F(TempFolder, PreviewCacheOfTheRealEngineIsCleared) {
  ASSERT_EQ(getTempDirectory(), priv + "/");
  testsupport::TempDir pics;
  std::vector<std::string> files;
  for (const char* name : {"a.tif", "ab.tif"}) {
    files.push_back(pics.file(name));
    testsupport::writeFile(files.back(), metafix::rgbTiff(40, 30, [](int x, int y) {
      return std::array<int, 3>{x * 5 % 256, y * 7 % 256, 90};
    }));
  }
  // A small preview makes a cache file per input.
  testsupport::RunResult r = testsupport::runProgram(
      {ORVANE_BIN, "--gConstrain", "20x15", "-o", pics.file("p.jpg"), files[0], files[1]}, "",
      {"TMPDIR=" + tmp.path()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto cacheFiles = [&] {
    std::vector<std::string> found;
    for (const std::string& f : testsupport::listDir(priv))
      if (f.find("_cache.tif") != std::string::npos) found.push_back(f);
    std::sort(found.begin(), found.end());
    return found;
  };
  std::vector<std::string> before = cacheFiles();
  ASSERT_EQ(before.size(), 2u) << r.output;
  // Clearing a.tif removes one file, and the one left is ab's.
  EXPECT_EQ(clearCache(files[0], {}, ORVANE_BIN), 1);
  std::vector<std::string> after = cacheFiles();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].rfind("ab_tif_", 0), 0u) << after[0];
}

TEST_F(TempFolder, SymlinkedPrivateFolderIsRefused) {
  testsupport::TempDir elsewhere;
  testsupport::writeFile(elsewhere.file("a00_t_1.tif"), "precious");
  // The private folder's name now points elsewhere, so getTempDirectory refuses it and returns
  // nothing.
  ASSERT_EQ(symlink(elsewhere.path().c_str(), priv.c_str()), 0);
  EXPECT_EQ(getTempDirectory(), "");
  ImageList list;
  QueueDispatcher dispatcher;
  BatchController ctl(list, std::make_shared<OrvaneConfig>(), dispatcher);
  ctl.enginePath = ORVANE_BIN;
  std::vector<std::string> log;
  DebugLogHandler old = setDebugLogHandler([&](const std::string& line) { log.push_back(line); });
  ctl.clearCache("/p/a.jpg");
  setDebugLogHandler(old);
  // clearCache deletes nothing through the link and logs one "Path not found" error.
  EXPECT_EQ(testsupport::readFile(elsewhere.file("a00_t_1.tif")), "precious");
  EXPECT_EQ(std::count(log.begin(), log.end(), "clearCache error: 76: Path not found"), 1);
}

// ---- whole runs with the real engine ---------------------------------------------------

TEST_F(Batches, BatchesRunInTextOrderWithAutomaticNames) {
  // The batch IDs are 1, 2 and 10. The run order 1, 10, 2, with b (ID 10) before c (ID 2), shows
  // that the IDs are ordered as text.
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 1), 1);
  addRow(image("c1.tif", 0), 2);
  addRow(image("c2.tif", 2), 2);
  addRow(image("b1.tif", 1), 10);
  addRow(image("b2.tif", 2), 10);
  MessageBoxCapture boxes;
  runToEnd();
  ASSERT_TRUE(boxes.texts.empty()) << boxes.texts[0] << ctl.stdoutLog;
  ASSERT_EQ(ctl.commandsRun.size(), 3u);
  EXPECT_NE(ctl.commandsRun[0].find("a1_a2.tif"), std::string::npos);
  EXPECT_NE(ctl.commandsRun[1].find("b1_b2.tif"), std::string::npos);
  EXPECT_NE(ctl.commandsRun[2].find("c1_c2.tif"), std::string::npos);
  for (const char* out : {"a1_a2.tif", "b1_b2.tif", "c1_c2.tif"})
    EXPECT_TRUE(testsupport::pathExists(dir.file(out))) << out;
  const std::string& text = console.text();
  // Each batch gets a header with its place among all batches and its file list, with CRLF line
  // ends. The first header starts the console text.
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
  EXPECT_EQ(ctl.lastOutcome, RunOutcome::Complete);
  EXPECT_NE(text.find("Writing " + dir.file("b1_b2.tif")), std::string::npos);  // engine output
  // At the end panel 1 names the last result, panel 2 is empty, and the button is back to idle.
  EXPECT_EQ(status.panels[1], "Last created: " + dir.file("c1_c2.tif"));
  EXPECT_EQ(status.panels[2], "");
  EXPECT_EQ(ctl.processButtonCaption(), CAPTION_IDLE);
  EXPECT_EQ(ctl.processButtonColour(), COLOUR_IDLE);
  EXPECT_FALSE(progress.visible);
}

TEST_F(Batches, UncheckedBatchIsSkippedSilently) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 1), 1);
  // Batch 2 is unchecked: it still counts in the total, hence "[1/2]", but gets no header, no
  // command and no output.
  addRow(image("u1.tif", 2), 2, false);
  addRow(image("u2.tif", 0), 2, false);
  runToEnd();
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
  // Manual names are numbered by batch ID, not by position, so 1 and 3 give res_0001 and res_0003,
  // and res.tif itself is never written.
  runToEnd();
  EXPECT_TRUE(testsupport::pathExists(dir.file("res_0001.tif")));
  EXPECT_TRUE(testsupport::pathExists(dir.file("res_0003.tif")));
  EXPECT_FALSE(testsupport::pathExists(dir.file("res.tif")));
  EXPECT_EQ(status.panels[1], "Last created: " + dir.file("res_0003.tif"));
}

TEST_F(Batches, BlankManualNameRefusesToStart) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("b1.tif", 1), 2);
  ctl.outputManual = true;
  ctl.launchDirectory = dir.path();
  // Empty and whitespace-only names are refused alike. Each refusal shows one box and calls
  // onOutputNameMissing once, and the run stays idle.
  for (const char* name : {"", "  ", "\t"}) {
    ctl.outputName = name;
    int focusAsked = 0;
    ctl.onOutputNameMissing = [&] { ++focusAsked; };
    MessageBoxCapture boxes;
    ctl.processButtonClick();
    EXPECT_TRUE(ctl.commandsRun.empty()) << "[" << name << "]";
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Please specify an output file name"}));
    EXPECT_EQ(focusAsked, 1);
    EXPECT_EQ(ctl.processButtonCaption(), CAPTION_IDLE);
  }
  // Nothing was written where the engine runs: only the two inputs.
  EXPECT_EQ(testsupport::listDir(dir.path()).size(), 2u);
}

TEST_F(Batches, RunKeepsTheConfigurationItStartedWith) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 1), 1);
  addRow(image("b1.tif", 1), 2);
  addRow(image("b2.tif", 2), 2);
  // The weight options of the configuration at the click.
  const std::string weights = config->getWeightCommand();
  ctl.processButtonClick();
  ASSERT_EQ(ctl.runState(), RunState::Running);
  ASSERT_TRUE(ctl.engine().running());
  // The options dialog picks "Focus blend", and the output choice changes,
  // while batch 1 runs.
  config->fusionPreset = 1;
  config->setWeightParams(0, 0, 1, 0, 1);
  ctl.outputManual = true;
  ctl.outputName = dir.file("other.tif");
  ASSERT_TRUE(dispatcher.runUntil([&] { return ctl.runState() == RunState::Idle; }, 120000));
  ASSERT_EQ(ctl.commandsRun.size(), 2u);
  for (const std::string& cmd : ctl.commandsRun) EXPECT_NE(cmd.find(weights), std::string::npos) << cmd;
  EXPECT_NE(ctl.commandsRun[1].find(dir.file("b1_b2.tif")), std::string::npos) << ctl.commandsRun[1];
  EXPECT_TRUE(testsupport::pathExists(dir.file("b1_b2.tif")));
  EXPECT_FALSE(testsupport::pathExists(dir.file("other.tif")));
  // The shared configuration itself did change, so the next run uses it.
  EXPECT_NE(config->getWeightCommand(), weights);  // the next run takes the change
}

TEST_F(Batches, FailedViewerGivesOneNoticeAfterTheRun) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("b1.tif", 1), 2);
  addRow(image("c1.tif", 2), 3);
  // A missing viewer with launchFinalImage on makes every batch's open fail.
  setOpenerProgram(dir.file("no-viewer"));
  ctl.launchFinalImage = true;
  std::vector<std::string> notices;
  size_t batchesWhenNoticed = 0;
  // The failures are collected into one notice, shown only after all three batches ran, instead of
  // one box per batch.
  ctl.showNotice = [&](const std::string& text) {
    notices.push_back(text);
    batchesWhenNoticed = ctl.commandsRun.size();
  };
  MessageBoxCapture boxes;
  runToEnd();
  setOpenerProgram("");
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(batchesWhenNoticed, 3u);
  EXPECT_NE(notices[0].find("Cannot open file or location"), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("Results not shown: 3"), std::string::npos) << notices[0];
  EXPECT_EQ(ctl.lastOutcome, RunOutcome::Complete);
}

TEST_F(Batches, FiveImagesGetTheAutomaticName) {
  // `i % 3` varies the five images. The name takes the first and last file, IMG_1 and IMG_5.
  for (int i = 1; i <= 5; ++i) addRow(image("IMG_" + std::to_string(i) + ".tif", i % 3), 1);
  runToEnd();
  EXPECT_TRUE(testsupport::pathExists(dir.file("IMG_1_IMG_5.tif"))) << ctl.stdoutLog;
}

TEST_F(Batches, EngineFailureStopsBeforeTheNextBatchAndEndsWithTheFailure) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 1), 1);
  std::string broken = dir.file("b1.tif");
  testsupport::writeFile(broken, "this is no TIFF file");
  // Batch 2 holds a file that is no TIFF, so the real engine fails on it after batch 1 succeeded.
  addRow(broken, 2);
  addRow(image("b2.tif", 1), 2);
  addRow(image("c1.tif", 0), 3);
  addRow(image("c2.tif", 2), 3);
  MessageBoxCapture boxes;
  runToEnd();
  // The failure stops the run: batch 3 never runs and writes nothing.
  ASSERT_EQ(ctl.commandsRun.size(), 2u);
  EXPECT_FALSE(testsupport::pathExists(dir.file("c1_c2.tif")));
  ASSERT_EQ(boxes.texts.size(), 1u);
  // One box carries the engine's exit code, its fatal line and the batch's file names.
  EXPECT_EQ(boxes.texts[0], "An error was encountered processing batch 2\r\n\r\nProcessing returned : " +
                                std::to_string(ctl.lastErrorCode) +
                                "\r\n\r\nFatal Error: Unknown image file format\r\n\r\nImages: b1.tif, b2.tif\r\n");
  EXPECT_NE(ctl.lastErrorCode, 0);
  EXPECT_EQ(console.text().find("Processing Complete!"), std::string::npos) << console.text();
  EXPECT_TRUE(endsWith(console.text(), "\r\nProcessing finished with errors\r\nFailed batch 2: processing returned " +
                                           std::to_string(ctl.lastErrorCode)))
      << console.text();
  EXPECT_EQ(ctl.lastOutcome, RunOutcome::Failed);
  ASSERT_EQ(ctl.failedBatches.size(), 1u);
  EXPECT_EQ(ctl.failedBatches[0].id, 2);
  EXPECT_EQ(status.panels[1], "Processing finished with errors");
  EXPECT_EQ(status.panels[2], "Batch 2 Error: " + std::to_string(ctl.lastErrorCode));
  // The failed batch wrote nothing, so lastCreated still names batch 1's result.
  EXPECT_EQ(ctl.lastCreated, dir.file("a1_a2.tif"));  // the failed batch created nothing
}

TEST_F(Batches, EngineStoppedOnRequestIsACancelledRun) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("b1.tif", 1), 2);
  ctl.enginePath = sleepingEngine();
  bool stopped = false;
  MessageBoxCapture boxes;
  runToEnd([&] {
    // whileRunning waits for the engine's "started" line and then stops it once.
    if (!stopped && ctl.stdoutLog.find("started") != std::string::npos) {
      stopped = true;
      ctl.stopEngine();
    }
  });
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_EQ(ctl.commandsRun.size(), 1u);
  EXPECT_EQ(ctl.lastOutcome, RunOutcome::Cancelled);
  // A stop is reported as an end by SIGTERM, and the run counts as Cancelled, not Failed, so no
  // box is shown.
  EXPECT_EQ(ctl.lastErrorCode, 128 + SIGTERM);
  EXPECT_TRUE(endsWith(console.text(), "\r\nBatch 1 stopped\r\nProcessing Cancelled")) << console.text();
  EXPECT_EQ(ctl.processButtonCaption(), CAPTION_IDLE);
  EXPECT_EQ(status.panels[1], "Processing Cancelled");
  // Batch 2 never started and batch 1 wrote nothing.
  EXPECT_EQ(status.panels[2], "No results written");
}

TEST_F(Batches, CancelDuringTheFirstBatchStopsAfterIt) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("a2.tif", 1), 1);
  addRow(image("b1.tif", 1), 2);
  addRow(image("b2.tif", 2), 2);
  addRow(image("c1.tif", 0), 3);
  addRow(image("c2.tif", 2), 3);
  bool pressed = false;
  runToEnd([&] {
    // The user presses "Cancel Processing" while the first engine run goes on.
    if (!pressed && ctl.engine().running() && ctl.runState() == RunState::Running) {
      pressed = true;
      ctl.processButtonClick();
      // The caption and colour switch at once, while batch 1 is still running.
      EXPECT_EQ(ctl.processButtonCaption(), CAPTION_STOPPING);
      EXPECT_EQ(ctl.processButtonColour(), COLOUR_STOPPING);
    }
  });
  EXPECT_TRUE(pressed);
  EXPECT_EQ(ctl.commandsRun.size(), 1u);
  // The running batch is allowed to finish and write its result. Only the batches after it are
  // skipped.
  EXPECT_TRUE(testsupport::pathExists(dir.file("a1_a2.tif")));
  EXPECT_FALSE(testsupport::pathExists(dir.file("b1_b2.tif")));
  EXPECT_TRUE(endsWith(console.text(), "\r\nProcessing Cancelled")) << console.text();
  EXPECT_EQ(console.text().find("Processing Complete!"), std::string::npos);
  EXPECT_EQ(ctl.lastOutcome, RunOutcome::Cancelled);
  EXPECT_EQ(ctl.processButtonCaption(), CAPTION_IDLE);
  EXPECT_FALSE(progress.visible);
  // The status bar no longer says that a batch is processing.
  EXPECT_EQ(status.panels[1], "Processing Cancelled");
  // Panel 2 lists what the cancelled run did write.
  EXPECT_EQ(status.panels[2], "Written: " + dir.file("a1_a2.tif"));
}

TEST_F(Batches, RealEngineMovesTheBarThroughTheAnalysisAndCollapsing) {
  // One iteration keeps the run of three small images short.
  config->iterationCount = 1;
  addRow(image("p1.tif", 0), 1);
  addRow(image("p2.tif", 1), 1);
  addRow(image("p3.tif", 2), 1);
  runToEnd();
  ASSERT_FALSE(progress.shown.empty()) << ctl.stdoutLog;
  for (size_t i = 0; i < progress.shown.size(); ++i) {
    int v = progress.shown[i];
    // The bar shows only whole steps of 20, never goes back, ends at 100 when the result is
    // written, and is hidden after the run.
    EXPECT_TRUE(v == 20 || v == 40 || v == 60 || v == 80 || v == 100) << v;
    if (i > 0) {
      EXPECT_GE(v, progress.shown[i - 1]);
    }
  }
  EXPECT_EQ(progress.shown.back(), 100);  // the result is written
  EXPECT_FALSE(progress.visible);
  // The engine's machine lines are read, never shown.
  EXPECT_NE(console.text().find("[3/3] Analyzing"), std::string::npos) << console.text();
  EXPECT_NE(console.text().find("Collapsing"), std::string::npos) << console.text();
  // Neither the console nor stdoutLog holds a machine line or the word "progress".
  for (const std::string* text : std::vector<const std::string*>{&console.text(), &ctl.stdoutLog}) {
    EXPECT_EQ(text->find("\n@"), std::string::npos) << *text;
    EXPECT_EQ(text->find("progress"), std::string::npos) << *text;
  }
  // The command shown and logged is the one without them.
  ASSERT_EQ(ctl.commandsRun.size(), 1u);
  EXPECT_EQ(ctl.commandsRun[0].find("--progress"), std::string::npos) << ctl.commandsRun[0];
}

TEST_F(Batches, MissingEngineIsReportedAsABatchError) {
  addRow(image("a1.tif", 0), 1);
  ctl.enginePath = dir.file("no-engine");
  MessageBoxCapture boxes;
  runToEnd();
  // A missing engine gives two boxes: the start failure, then a batch error with code 2 and no
  // reason lines, since there was no output.
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[0], "Cannot start " + dir.file("no-engine") + ": No such file or directory (error 2)");
  EXPECT_EQ(boxes.texts[1], "An error was encountered processing batch 1\r\n\r\nProcessing returned : 2\r\n");
  EXPECT_EQ(ctl.lastErrorCode, 2);
  EXPECT_EQ(ctl.lastOutcome, RunOutcome::Failed);
  EXPECT_TRUE(endsWith(console.text(), "\r\nProcessing finished with errors\r\nFailed batch 1: processing returned 2"))
      << console.text();
}

// ---- a run in the background ----------------------------------------------------

TEST_F(Batches, TheClickReturnsAtOnceAndFurtherClicksStartNoSecondRun) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("b1.tif", 1), 2);
  ctl.enginePath = sleepingEngine();
  std::vector<RunState> states;
  // Records each change of run state, which must come in the order Running, Stopping, Idle.
  ctl.onRunStateChanged = [&] { states.push_back(ctl.runState()); };
  const long long before = tickCountMs();
  ctl.processButtonClick();
  // The click returns long before the engine's 30 s sleep, since the engine runs in the
  // background.
  EXPECT_LT(tickCountMs() - before, 5000);  // the engine sleeps for 30 s
  ASSERT_TRUE(dispatcher.runUntil([&] { return ctl.stdoutLog.find("started") != std::string::npos; }, 20000));
  EXPECT_EQ(ctl.runState(), RunState::Running);
  const pid_t engine = ctl.engine().processId();
  // While the run is Running, the click asks it to stop. While it is Stopping, a click changes
  // nothing: there is no new command and the same engine keeps running.
  ctl.processButtonClick();  // "Cancel Processing"
  ctl.processButtonClick();  // "Stopping...please wait": nothing more
  EXPECT_EQ(ctl.processButtonCaption(), CAPTION_STOPPING);
  EXPECT_EQ(ctl.commandsRun.size(), 1u);
  EXPECT_EQ(ctl.engine().processId(), engine);
  // The stop request alone does not end the sleeping engine, so it is ended here.
  ctl.stopEngine();
  ASSERT_TRUE(dispatcher.runUntil([&] { return ctl.runState() == RunState::Idle; }, 20000));
  EXPECT_EQ(ctl.commandsRun.size(), 1u);
  EXPECT_EQ(ctl.lastOutcome, RunOutcome::Cancelled);
  EXPECT_EQ(states, (std::vector<RunState>{RunState::Running, RunState::Stopping, RunState::Idle}));
}

TEST_F(Batches, WorkPostedDuringARunIsHandledBeforeItEnds) {
  addRow(image("a1.tif", 0), 1);
  ctl.enginePath = sleepingEngine();
  ctl.processButtonClick();
  bool handledDuringRun = false;
  // Other work posted to the dispatcher is handled while the engine still runs, not held back
  // until the run ends.
  dispatcher.post([&] { handledDuringRun = ctl.engine().running(); });
  ASSERT_TRUE(dispatcher.runUntil([&] { return handledDuringRun; }, 5000));
  ctl.stopEngine();
  ASSERT_TRUE(dispatcher.runUntil([&] { return ctl.runState() == RunState::Idle; }, 20000));
}

TEST_F(Batches, StopAndWaitEndsTheRunBeforeItReturns) {
  addRow(image("a1.tif", 0), 1);
  addRow(image("b1.tif", 1), 2);
  ctl.enginePath = sleepingEngine();
  ctl.processButtonClick();
  ASSERT_TRUE(dispatcher.runUntil([&] { return ctl.stdoutLog.find("started") != std::string::npos; }, 20000));
  const pid_t engine = ctl.engine().processId();
  MessageBoxCapture boxes;
  // stopAndWait returns only once the run is Idle and the engine is reaped. The cancellation shows
  // no box.
  ctl.stopAndWait();
  EXPECT_EQ(ctl.runState(), RunState::Idle);
  EXPECT_EQ(ctl.lastOutcome, RunOutcome::Cancelled);
  EXPECT_TRUE(endsWith(console.text(), "\r\nBatch 1 stopped\r\nProcessing Cancelled")) << console.text();
  EXPECT_EQ(::kill(engine, 0), -1);  // reaped: no process of that number is left
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(boxes.texts.empty());
  dispatcher.runPending();  // the engine's reports are not handled twice
  EXPECT_EQ(ctl.commandsRun.size(), 1u);
  EXPECT_EQ(ctl.lastOutcome, RunOutcome::Cancelled);
}

TEST_F(Batches, AControllerDestroyedDuringARunLeavesNoEngineBehind) {
  addRow(image("a1.tif", 0), 1);
  pid_t engine = 0;
  {
    // A controller of its own, destroyed at the end of the scope while its engine sleeps.
    BatchController running(list, config, dispatcher);
    running.enginePath = sleepingEngine();
    running.processButtonClick();
    ASSERT_TRUE(dispatcher.runUntil([&] { return running.stdoutLog.find("started") != std::string::npos; }, 20000));
    engine = running.engine().processId();
    ASSERT_GT(engine, 0);
  }
  // Destroying the controller ends and reaps its engine.
  EXPECT_EQ(::kill(engine, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  dispatcher.runPending();  // reports left for the destroyed controller go nowhere
}

}  // namespace
