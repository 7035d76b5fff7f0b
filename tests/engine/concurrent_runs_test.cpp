// Runs of one user at the same time: each keeps its intermediate files in
// a work folder of its own, so none waits for another and none disturbs
// another's files; the folder of a killed run goes with the next run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>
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

// Creates path with text and, when `held`, locks it as a live run does;
// returns the descriptor holding the lock (or -1).
int fileWithLock(const std::string& path, const std::string& text, bool held) {
  testsupport::writeFile(path, text);
  if (!held) return -1;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(flock(fd, LOCK_EX), 0) << path;
  return fd;
}

void makeOld(const std::string& path) {
  const timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Whether a run is alive is decided by the lock its work folder holds,
// never by its process id: a run in another PID namespace sharing the
// temporary folder has an id that means nothing here, and a dead run's
// id may belong to a live process now.
TEST(ConcurrentRuns, AWorkFolderGoesOnlyWhenNobodyHoldsItsLock) {
  Scratch s;
  auto first = s.run(withOutput("first.tif", bracketIn(s, "small", 2, 0, 64, 48)));
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const std::string priv = s.privateDir() + "/";
  const std::string noSuchPid = "2147483646";
  const std::string livePid = std::to_string(getpid());
  struct { const char* folder; bool lockFile; bool held; bool old; bool kept; } cases[] = {
      {"live run elsewhere", true, true, false, true},
      {"live run elsewhere, long busy", true, true, true, true},
      {"dead run, its id taken", true, false, false, false},
      {"dead run", true, false, true, false},
      {"being made", false, false, false, true},
      {"lockless and long untouched", false, false, true, false},
  };
  std::vector<int> locks;
  std::vector<std::string> names;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    const std::string pid = std::string(c.folder).find("its id taken") != std::string::npos ? livePid : noSuchPid;
    names.push_back("run-" + pid + "-Case0" + std::to_string(k));
    const std::string folder = priv + names.back();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    testsupport::writeFile(folder + "/frame000_l_99.tif", "work");
    if (c.lockFile) locks.push_back(fileWithLock(folder + "/.lock", "", c.held));
    if (c.old) makeOld(folder);
  }
  auto next = s.run(withOutput("next.tif", bracketIn(s, "small", 2, 0, 64, 48)));
  ASSERT_EQ(next.exitCode, 0) << next.output;
  for (size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(testsupport::pathExists(priv + names[k]), cases[k].kept) << cases[k].folder;
    if (cases[k].kept) {
      EXPECT_EQ(testsupport::readFile(priv + names[k] + "/frame000_l_99.tif"), "work");
    }
  }
  for (int fd : locks)
    if (fd >= 0) close(fd);
}

// A run killed while writing its result or a preview cache file leaves
// the file in the making; the next run removes it once nobody holds its
// lock, and never touches other names.
TEST(ConcurrentRuns, FilesInTheMakingOfDeadRunsGoWithTheNextRun) {
  Scratch s;
  auto first = s.run(withOutput("first.tif", bracketIn(s, "small", 2, 0, 64, 48)));
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const std::string priv = s.privateDir() + "/";
  struct { std::string path; bool held; bool kept; } cases[] = {
      {s.file(".next.tif.orvane-2147483646.part"), false, false},
      {s.file(".r.jpg.orvane-77.part"), false, false},
      {s.file(".other.tif.orvane-78.part"), true, true},  // a live run writes it
      {s.file(".r.tif.orvane-79.part.new"), false, true},  // in the making: too young
      {s.file(".r.tif.part"), false, true},                // not our pattern
      {s.file("r.tif.orvane-80.part"), false, true},
      {s.file(".r.tif.orvane-x1.part"), false, true},
      {priv + "a_jpg_0123456789abcdef_5000_0_cache.tif.2147483646.part", false, false},
      {priv + "a_jpg_0123456789abcdef_5000_0_cache.tif.81.part", true, true},
      {priv + "notes.part", false, true},
  };
  std::vector<int> locks;
  for (const auto& c : cases) locks.push_back(fileWithLock(c.path, "partial", c.held));
  auto next = s.run(withOutput("next.tif", bracketIn(s, "small", 2, 0, 64, 48)));
  ASSERT_EQ(next.exitCode, 0) << next.output;
  for (const auto& c : cases) EXPECT_EQ(testsupport::pathExists(c.path), c.kept) << c.path;
  for (int fd : locks)
    if (fd >= 0) close(fd);
}

}  // namespace
