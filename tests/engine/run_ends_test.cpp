// How a run ends when the world around it fails: a reader of its output
// that goes away, a signal while the result is being written, a memory
// limit. The result's name never holds a broken file, an earlier result
// survives, and no temporary file is left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

// Four frames large enough that a run takes a while.
std::vector<std::string> largeFrames(const Scratch& s) {
  std::vector<std::string> names;
  for (int k = 0; k < 4; ++k) {
    names.push_back("frame" + std::to_string(k) + ".jpg");
    programrun::writeFrame(s.file(names.back()), k * 40 - 60, 1600, 1200);
  }
  return names;
}

bool holdsPartialResult(const Scratch& s) {
  for (const std::string& name : testsupport::listDir(s.path()))
    if (contains(name, ".orvane-")) return true;
  return false;
}

// Output piped to a program that quits (or a front end that died): the
// engine ends as on SIGTERM, with its temporary files removed.
TEST(RunEnd, ClosedOutputEndsTheRunLikeATerminationSignal) {
  Scratch s;
  std::vector<std::string> args = {"-o", "r.tif"};
  for (const std::string& name : largeFrames(s)) args.push_back(name);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);  // the engine must not hold the read end
  const pid_t pid = s.start(args, fds[1]);
  close(fds[1]);
  std::string seen;
  char chunk[256];
  while (!contains(seen, "Analyzing")) {
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    seen.append(chunk, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(contains(seen, "Analyzing")) << seen;
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
  EXPECT_FALSE(testsupport::pathExists(s.file("r.tif")));
  EXPECT_FALSE(holdsPartialResult(s));
}

class SignalWhileWriting : public ::testing::TestWithParam<int> {};

// The result is written beside its name; a signal while it is written
// leaves the earlier file under that name as it was.
TEST_P(SignalWhileWriting, EarlierResultSurvives) {
  Scratch s;
  std::vector<std::string> args = {"-o", "r.tif"};
  for (const std::string& name : largeFrames(s)) args.push_back(name);
  const std::string earlier = "the earlier result";
  testsupport::writeFile(s.file("r.tif"), earlier);

  const pid_t pid = s.start(args);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  bool writing = false;
  int status = 0;
  bool ended = false;
  while (!writing && !ended && std::chrono::steady_clock::now() < deadline) {
    writing = holdsPartialResult(s);
    ended = !writing && waitpid(pid, &status, WNOHANG) == pid;
    if (!writing && !ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (!ended) {
    kill(pid, GetParam());
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  ASSERT_TRUE(writing || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      << "the result was never written beside its name";
  if (WIFEXITED(status)) GTEST_SKIP() << "the run finished before the signal arrived";
  EXPECT_EQ(testsupport::readFile(s.file("r.tif")), earlier);
  if (GetParam() != SIGKILL) {
    EXPECT_FALSE(holdsPartialResult(s));
    EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileWriting, ::testing::Values(SIGTERM, SIGINT, SIGKILL));

// A folder on another file system than the scratch folder, or "".
std::string otherFileSystemFolder(const Scratch& s) {
  struct stat scratch {}, shm {};
  if (stat(s.path().c_str(), &scratch) != 0 || stat("/dev/shm", &shm) != 0) return "";
  if (scratch.st_dev == shm.st_dev) return "";
  char pattern[] = "/dev/shm/orvane-test-XXXXXX";
  return mkdtemp(pattern) != nullptr ? pattern : "";
}

// A result is a new file of the user: made with the user's umask, also
// when the only group image is copied from another file system.
TEST(RunEnd, ResultIsCreatedWithTheUmask) {
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), 0);
  programrun::writeFrame(s.file("b.jpg"), 2);  // one group: its image becomes the result
  programrun::writeFrame(s.file("c.jpg"), 90);
  const std::string other = otherFileSystemFolder(s);
  struct Case {
    std::string output;
    std::vector<std::string> inputs;
    std::string tmp;
  };
  std::vector<Case> cases = {{"fused.tif", {"a.jpg", "c.jpg"}, s.tmp()},
                             {"fused.jpg", {"a.jpg", "c.jpg"}, s.tmp()},
                             {"group.tif", {"a.jpg", "b.jpg"}, s.tmp()}};
  if (!other.empty()) cases.push_back({"copied.tif", {"a.jpg", "b.jpg"}, other});
  const mode_t previous = umask(002);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string> args = {ORVANE_BIN, "-o", c.output};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const testsupport::RunResult r = testsupport::runProgram(args, s.path(), {"TMPDIR=" + c.tmp});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "Writing " + c.output + "\n") || contains(r.output, "No images remain"))
        << r.output;
    struct stat info {};
    ASSERT_EQ(stat(s.file(c.output).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0664u);
  }
  umask(previous);
  EXPECT_FALSE(holdsPartialResult(s));
  if (!other.empty()) {
    EXPECT_EQ(testsupport::listDir(other + "/orvane-" + std::to_string(geteuid())), std::vector<std::string>{});
    std::system(("rm -rf '" + other + "'").c_str());
  }
}

// An output name that is a symbolic link: the file it points to takes the
// result, the link stays, as when the result was written through it.
TEST(RunEnd, ResultReplacesTheFileALinkPointsTo) {
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), -40);
  programrun::writeFrame(s.file("b.jpg"), 40);
  mkdir(s.file("results").c_str(), 0700);
  testsupport::writeFile(s.file("results/real.tif"), "earlier");
  ASSERT_EQ(symlink("results/real.tif", s.file("link.tif").c_str()), 0);
  const testsupport::RunResult r = s.run({"-o", "link.tif", "a.jpg", "b.jpg"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  struct stat info {};
  ASSERT_EQ(lstat(s.file("link.tif").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_TRUE(fixtures::readTiff(s.file("results/real.tif")).ok);
  EXPECT_EQ(testsupport::listDir(s.file("results")), std::vector<std::string>{"real.tif"});
}

// Under an address-space limit a run either completes or ends with the
// memory line, never by an abort, and leaves no temporary file.
TEST(RunEnd, MemoryLimitEndsWithTheMemoryLineOrAResult) {
  if (testsupport::kSanitizedBuild) GTEST_SKIP() << "the sanitizer needs more address space";
  REQUIRE_SAMPLE_SET("pcb");
  const std::string set = testsupport::sampleSetDir("pcb");
  Scratch s;
  std::vector<std::string> args = {"-o", "r.tif"};
  for (const std::string& name : testsupport::listDir(set))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") args.push_back(set + "/" + name);
  for (rlim_t kilobytes : {300000, 160000, 140000, 130000, 120000, 100000}) {
    SCOPED_TRACE(kilobytes);
    const testsupport::RunResult r = s.runWithLimit(args, kilobytes * 1024);
    ASSERT_LT(r.exitCode, 128) << "ended by a signal\n" << r.output;
    if (r.exitCode == 0) {
      EXPECT_TRUE(testsupport::pathExists(s.file("r.tif")));
    } else {
      EXPECT_EQ(r.exitCode, 1) << r.output;
      EXPECT_TRUE(contains(r.output, "\nFatal Error: Insufficient memory")) << r.output;
    }
    EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(holdsPartialResult(s));
    std::remove(s.file("r.tif").c_str());
  }
}

}  // namespace
