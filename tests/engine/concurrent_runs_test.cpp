// Runs of one user at the same time: each keeps its intermediate files in
// a work folder of its own, so none waits for another and none disturbs
// another's files; the folder of a killed run goes with the next run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/program_run_fixture.h"
#include "tests/support/test_support.h"

namespace {

using programrun::contains;
using programrun::Scratch;

// Writes a bracket of `count` frames into folder (made here) and returns
// their names relative to the scratch folder.
std::vector<std::string> bracketIn(const Scratch& s, const std::string& folder, int count,
                                   int shift, int width, int height) {
  mkdir(s.file(folder).c_str(), 0700);
  std::vector<std::string> names;
  for (int k = 0; k < count; ++k) {
    names.push_back(folder + "/frame" + std::to_string(k) + ".jpg");
    programrun::writeFrame(s.file(names.back()), k * 60 - 60 + shift, width, height);
  }
  return names;
}

std::vector<std::string> withOutput(const std::string& output, std::vector<std::string> inputs) {
  std::vector<std::string> args = {"-o", output};
  args.insert(args.end(), inputs.begin(), inputs.end());
  return args;
}

int waitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// "ab/" and "ba/" have the same length and character sum, so the inputs
// of the two runs share base names and name checksums: the intermediate
// names of the two runs are the same.
TEST(ConcurrentRuns, TwoRunsTogetherGiveWhatTheyGiveOneAfterTheOther) {
  Scratch s;
  const auto first = bracketIn(s, "ab", 3, 0, 640, 480);
  const auto second = bracketIn(s, "ba", 3, 25, 640, 480);
  auto one = s.run(withOutput("first-alone.tif", first));
  ASSERT_EQ(one.exitCode, 0) << one.output;
  auto two = s.run(withOutput("second-alone.tif", second));
  ASSERT_EQ(two.exitCode, 0) << two.output;

  const int firstOut = open(s.file("first.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int secondOut = open(s.file("second.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(firstOut, 0);
  ASSERT_GE(secondOut, 0);
  const pid_t a = s.start(withOutput("first.tif", first), firstOut);
  const pid_t b = s.start(withOutput("second.tif", second), secondOut);
  close(firstOut);
  close(secondOut);
  const int aStatus = waitFor(a);
  const int bStatus = waitFor(b);
  const std::string aLog = testsupport::readFile(s.file("first.log"));
  const std::string bLog = testsupport::readFile(s.file("second.log"));
  EXPECT_EQ(aStatus, 0) << aLog;
  EXPECT_EQ(bStatus, 0) << bLog;
  EXPECT_FALSE(contains(aLog, "Waiting")) << aLog;
  EXPECT_FALSE(contains(bLog, "Waiting")) << bLog;
  EXPECT_EQ(testsupport::readFile(s.file("first.tif")), testsupport::readFile(s.file("first-alone.tif")));
  EXPECT_EQ(testsupport::readFile(s.file("second.tif")),
            testsupport::readFile(s.file("second-alone.tif")));
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
}

// Large enough that a run is still busy when it is killed.
std::vector<std::string> largeBracket(const Scratch& s) {
  return bracketIn(s, "big", 4, 0, 1600, 1200);
}

// Waits until the one run folder holds a few intermediate files.
bool waitForWorkFiles(const Scratch& s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto folders = s.runFolders();
    if (folders.size() == 1 &&
        testsupport::listDir(s.privateDir() + "/" + folders[0]).size() >= 3)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(ConcurrentRuns, NextRunRemovesTheFolderOfAKilledRunAndNothingElse) {
  Scratch s;
  const pid_t killed = s.start(withOutput("killed.tif", largeBracket(s)));
  const bool working = waitForWorkFiles(s);
  kill(killed, SIGKILL);
  ASSERT_EQ(waitFor(killed), 128 + SIGKILL);
  ASSERT_TRUE(working) << "the run wrote no intermediate file in time";
  const auto stale = s.runFolders();
  ASSERT_EQ(stale.size(), 1u);
  ASSERT_EQ(stale[0].rfind("run-" + std::to_string(killed) + "-", 0), 0u) << stale[0];

  // Things the next run must leave alone: a cache file, the folder of a
  // live process (this one), names that only look like run folders, a
  // link named like a run folder of a dead process, and (when this user
  // may give files away) a folder of another user.
  const std::string priv = s.privateDir() + "/";
  const std::string dead = std::to_string(killed);
  const std::string live = "run-" + std::to_string(getpid()) + "-Ab3dE9";
  testsupport::writeFile(priv + "frame0_jpg_1234_2500_0_cache.tif", "cache");
  ASSERT_EQ(mkdir((priv + live).c_str(), 0700), 0);
  testsupport::writeFile(priv + live + "/frame000_l_99.tif", "live");
  ASSERT_EQ(mkdir((priv + "run-" + dead + "-short").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((priv + "run-" + dead + "-x").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((priv + "notes").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(s.file("elsewhere").c_str(), 0700), 0);
  testsupport::writeFile(s.file("elsewhere/precious.tif"), "keep");
  ASSERT_EQ(symlink(s.file("elsewhere").c_str(), (priv + "run-" + dead + "-Link00").c_str()), 0);
  const std::string foreign = "run-" + dead + "-Other0";
  ASSERT_EQ(mkdir((priv + foreign).c_str(), 0700), 0);
  const bool foreignMade = chown((priv + foreign).c_str(), 65534, 65534) == 0;
  if (!foreignMade) rmdir((priv + foreign).c_str());

  auto next = s.run(withOutput("next.tif", bracketIn(s, "small", 2, 0, 64, 48)));
  ASSERT_EQ(next.exitCode, 0) << next.output;
  EXPECT_FALSE(testsupport::pathExists(priv + stale[0]));
  std::vector<std::string> expected = {"frame0_jpg_1234_2500_0_cache.tif", live, "notes",
                                       "run-" + dead + "-Link00", "run-" + dead + "-short",
                                       "run-" + dead + "-x"};
  if (foreignMade) expected.push_back(foreign);
  std::sort(expected.begin(), expected.end());
  auto left = s.leftovers();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(testsupport::readFile(priv + "frame0_jpg_1234_2500_0_cache.tif"), "cache");
  EXPECT_EQ(testsupport::readFile(priv + live + "/frame000_l_99.tif"), "live");
  EXPECT_EQ(testsupport::readFile(s.file("elsewhere/precious.tif")), "keep");
}

TEST(ConcurrentRuns, WorkFolderIsGoneAfterAFatalError) {
  Scratch s;
  auto inputs = bracketIn(s, "bad", 2, 0, 64, 48);
  // The second frame is cut short: the run fails while analysing it.
  const std::string whole = testsupport::readFile(s.file(inputs[1]));
  testsupport::writeFile(s.file(inputs[1]), whole.substr(0, whole.size() / 2));
  auto r = s.run(withOutput("bad.tif", inputs));
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "Fatal Error: ")) << r.output;
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
}

TEST(ConcurrentRuns, WorkFolderIsGoneAfterSigterm) {
  Scratch s;
  const pid_t pid = s.start(withOutput("stopped.tif", largeBracket(s)));
  const bool working = waitForWorkFiles(s);
  kill(pid, SIGTERM);
  const int status = waitFor(pid);
  ASSERT_TRUE(working) << "the run wrote no intermediate file in time";
  if (status == 0) GTEST_SKIP() << "the run finished before the signal arrived";
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
}

}  // namespace
