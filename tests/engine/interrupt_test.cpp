// A run that is interrupted (Ctrl+C, a closed terminal, a kill from the
// front end) removes its temporary files on the way out.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/tiff_io.h"

#include "tests/support/test_support.h"

namespace {

// Writes an 8-bit, three-channel TIFF at the origin. The x ^ y pattern keeps the picture busy, and
// brightness shifts each frame so the stack resembles an exposure series; values wrap at 256
// through the & 0xff.
void writeFrame(const std::string& path, int width, int height, int brightness) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        pixels[(static_cast<size_t>(y) * width + x) * 3 + c] =
            static_cast<uint8_t>(((x ^ y) + c * 40 + brightness) & 0xff);
  Region place{0, 0, width, height};
  writeTiffImage(path, pixels.data(), width, height, 3, 3, 0, 0, 0, &place, TiffWriteSettings{});
}

// The parameter is the signal number sent to the running engine.
class Interrupted : public ::testing::TestWithParam<int> {};

TEST_P(Interrupted, RunLeavesNoTemporaryFile) {
  testsupport::TempDir dir;
  // Frames this large keep the run busy long enough for the signal to arrive mid-run; the skip
  // below covers a machine fast enough to finish first.
  const int width = 1600, height = 1200;
  std::vector<std::string> args = {ORVANE_BIN, "-o", dir.file("fused.tif")};
  for (int k = 0; k < 4; ++k) {
    const std::string name = dir.file("frame" + std::to_string(k) + ".tif");
    writeFrame(name, width, height, k * 50);
    args.push_back(name);
  }
  // The engine's per-user directory under TMPDIR, which the child points at the test's own
  // directory, so only this run's files can appear there.
  const std::string privateDir = dir.path() + "/orvane-" + std::to_string(getuid());

  // The child redirects TMPDIR and stdout and then replaces itself with the engine. Exit codes 126
  // and 127 separate a failed redirect from a failed exec, and _exit skips the parent's gtest
  // teardown inside the child.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TMPDIR", dir.path().c_str(), 1);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Wait until the run has written some of its intermediate files.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool started = false;
  // Polls every 5 ms, for at most two minutes, for a run- directory holding at least three
  // entries, so the signal lands after intermediate files exist.
  while (!started && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : testsupport::listDir(privateDir))
      if (name.rfind("run-", 0) == 0 && testsupport::listDir(privateDir + "/" + name).size() >= 3)
        started = true;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The signal is sent and the child reaped even on a timeout, so no engine is left running before
  // the assertion on started can end the test.
  kill(pid, GetParam());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(started) << "the run wrote no temporary file in time";
  if (WIFEXITED(status)) GTEST_SKIP() << "the run finished before the signal arrived";
  ASSERT_TRUE(WIFSIGNALED(status));
  // The engine must die from the very signal it was sent and still leave its private directory
  // empty, and the input frames must survive.
  EXPECT_EQ(WTERMSIG(status), GetParam());
  EXPECT_EQ(testsupport::listDir(privateDir), std::vector<std::string>{});
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(testsupport::pathExists(dir.file("frame" + std::to_string(k) + ".tif")));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

}  // namespace
