// The child process runner, with real child programs: this test program
// itself (in a child mode chosen by an environment variable) and /bin/sh.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/engine_client/process_runner.h"
#include "frontend/util/ui_hooks.h"
#include "tests/frontend/hook_capture.h"
#include "tests/support/test_support.h"

namespace {

// Child modes of this program, entered before any test runs.
struct ChildMode {
  // A global constructed during static initialization, so when a test relaunches this binary with
  // the variable set, the child does its job and exits before the test framework runs; an unknown
  // mode exits 99, and with no variable nothing happens.
  ChildMode() {
    const char* mode = std::getenv("ORVANE_RUNNER_TEST_CHILD");
    if (mode == nullptr) return;
    if (std::strcmp(mode, "write1000") == 0) {
      std::string block(1000, 'x');
      ssize_t n = ::write(1, block.data(), block.size());  // one write, atomic in a pipe
      ::_exit(n == 1000 ? 0 : 9);
    }
    ::_exit(99);
  }
} childMode;


// Collects one run: the exit code (-1 until set), each output piece in arrival order, and the
// message box texts captured while it exists.
struct ChildRun {
  int rc = -1;
  std::vector<std::string> pieces;
  MessageBoxCapture box;
};

// A fresh ProcessRunner per call; an empty dir leaves the child in this process's working
// directory, as the second half of the launch directory test checks.
void execute(ChildRun& run, const std::vector<std::string>& argv, const std::string& dir = "",
             std::function<bool()> stopWhen = {}) {
  ProcessRunner runner;
  runner.launchDirectory = dir;
  runner.stopWhen = std::move(stopWhen);
  runner.addListener([&](const std::string& piece) { run.pieces.push_back(piece); });
  run.rc = runner.execute(argv);
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& p : pieces) all += p;
  return all;
}

// A child that writes nothing causes no listener call, not even with an empty piece, and no
// message box.
TEST(ProcessRunner, SilentChildRaisesNoEventAndReturnsItsExitCode) {
  ChildRun run;
  execute(run, {"/bin/sh", "-c", "exit 3"});
  EXPECT_EQ(run.rc, 3);
  EXPECT_TRUE(run.pieces.empty());
  EXPECT_TRUE(run.box.texts.empty());
}

TEST(ProcessRunner, ThousandBytesArriveInPiecesOfBufferSize) {
  ASSERT_EQ(::setenv("ORVANE_RUNNER_TEST_CHILD", "write1000", 1), 0);
  ChildRun run;
  // /proc/self/exe restarts this test binary, which inherits the variable and so becomes the
  // 1000-byte writer of ChildMode.
  execute(run, {"/proc/self/exe"});
  ::unsetenv("ORVANE_RUNNER_TEST_CHILD");
  EXPECT_EQ(run.rc, 0);
  std::vector<size_t> sizes;
  for (const auto& p : run.pieces) sizes.push_back(p.size());
  // Reads are at most 256 bytes, so 1000 bytes come as three full pieces and a last one of 1000 −
  // 768 = 232.
  EXPECT_EQ(sizes, (std::vector<size_t>{256, 256, 256, 232}));
  EXPECT_EQ(joined(run.pieces), std::string(1000, 'x'));
}

// A full path and a bare name looked up on PATH fail the same way: the return value is the errno
// of the failed start, 2 here, with one box naming the program, the system message and the number.
TEST(ProcessRunner, MissingProgramReturnsTwoWithTheStartMessage) {
  testsupport::TempDir dir;
  for (const std::string& program : {dir.file("no-such-program"), std::string("orvane-no-such-program")}) {
    ChildRun run;
    execute(run, {program, "-h"});
    EXPECT_EQ(run.rc, 2) << program;
    ASSERT_EQ(run.box.texts.size(), 1u);
    EXPECT_EQ(run.box.texts[0], "Cannot start " + program + ": No such file or directory (error 2)");
    EXPECT_TRUE(run.pieces.empty());
  }
}

// A file that cannot be executed returns EACCES as its code, so the return value carries the
// specific errno and not a fixed start-failure value.
TEST(ProcessRunner, ProgramThatCannotBeExecutedReportsItsError) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("plain.txt"), "not a program\n");
  ChildRun run;
  execute(run, {dir.file("plain.txt")});
  EXPECT_EQ(run.rc, EACCES);
  ASSERT_EQ(run.box.texts.size(), 1u);
  EXPECT_EQ(run.box.texts[0],
            "Cannot start " + dir.file("plain.txt") + ": Permission denied (error " + std::to_string(EACCES) + ")");
}

TEST(ProcessRunner, LaunchDirectoryIsTheChildsWorkingDirectory) {
  testsupport::TempDir dir;
  // realpath resolves symbolic links in the temporary path so it matches what pwd -P prints, the
  // physical directory.
  char* real = ::realpath(dir.path().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  std::string expected = std::string(real) + "\n";
  std::free(real);
  ChildRun inDir;
  execute(inDir, {"/bin/pwd", "-P"}, dir.path());
  EXPECT_EQ(inDir.rc, 0);
  EXPECT_EQ(joined(inDir.pieces), expected);

  // With no launch directory the child inherits this process's directory, resolved the same way
  // for the comparison.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  char* realCwd = ::realpath(cwd, nullptr);
  ChildRun here;
  execute(here, {"/bin/pwd", "-P"});
  EXPECT_EQ(joined(here.pieces), std::string(realCwd) + "\n");
  std::free(realCwd);
}

// A launch directory that does not exist is handled as a start failure, returning 2 with one box,
// like a missing program.
TEST(ProcessRunner, MissingLaunchDirectoryIsAStartFailure) {
  testsupport::TempDir dir;
  ChildRun run;
  execute(run, {"/bin/pwd"}, dir.file("missing"));
  EXPECT_EQ(run.rc, 2);
  EXPECT_EQ(run.box.texts.size(), 1u);
}

TEST(ProcessRunner, AStopRequestEndsASilentChildPromptly) {
  ChildRun run;
  const long long start = tickCountMs();
  int asked = 0;
  // stopWhen is polled while the child is silent and answers yes on its third call; the runner
  // then ends the child with SIGTERM, reported as 128 + 15.
  execute(run, {"/bin/sh", "-c", "sleep 30"}, "", [&] { return ++asked >= 3; });
  EXPECT_EQ(run.rc, 128 + SIGTERM);
  EXPECT_GE(asked, 3);
  EXPECT_LT(tickCountMs() - start, 5000);  // asked about every 50 ms, not once at the end
}

// When startErrorBox is set it receives the start failure text in place of the global message box,
// and that text is also kept in lastStartError.
TEST(ProcessRunner, StartFailureGoesToTheStartErrorBoxWhenOneIsSet) {
  ProcessRunner runner;
  MessageBoxCapture box;
  std::vector<std::string> handed;
  runner.startErrorBox = [&](const std::string& text, const std::string&, MsgBoxIcon) { handed.push_back(text); };
  EXPECT_EQ(runner.execute(std::vector<std::string>{"/nonexistent/program"}), 2);
  EXPECT_TRUE(box.texts.empty());
  EXPECT_EQ(handed, (std::vector<std::string>{runner.lastStartError}));
}

// Each string reaches the child as one argument, untouched by any shell: quotes, semicolons, outer
// blanks, an empty string, $ and backticks come back as given.
TEST(ProcessRunner, ArgumentsArriveIntact) {
  const std::vector<std::string> args = {"a \"quoted\" word", "semi;colon; rm -rf x",
                                         "  blanks  ", "", "$HOME `id` \\n"};
  // With sh -c the word after the script becomes $0, so the loop over "$@" sees only the test
  // arguments.
  std::vector<std::string> argv = {"/bin/sh", "-c", "for a; do printf '<%s>' \"$a\"; done", "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildRun run;
  execute(run, argv);
  std::string expected;
  for (const auto& a : args) expected += "<" + a + ">";
  EXPECT_EQ(run.rc, 0);
  EXPECT_EQ(joined(run.pieces), expected);
}

// Standard error goes into the same pipe as standard output; nice with no argument prints the
// current niceness, and 19 is the lowest priority.
TEST(ProcessRunner, StandardErrorSharesThePipeAndChildRunsAtIdlePriority) {
  ChildRun run;
  execute(run, {"/bin/sh", "-c", "echo out; echo err >&2; echo nice=$(nice)"});
  std::string all = joined(run.pieces);
  EXPECT_NE(all.find("out\n"), std::string::npos);
  EXPECT_NE(all.find("err\n"), std::string::npos);
  EXPECT_NE(all.find("nice=19"), std::string::npos) << all;
}

// Fields 1 and 5 of /proc/<pid>/stat are the process id and the process group id; equal values
// mean the shell leads its own group, which also differs from the test's group.
TEST(ProcessRunner, ChildGetsItsOwnProcessGroup) {
  ChildRun run;
  execute(run, {"/bin/sh", "-c", "cut -d' ' -f1,5 /proc/$$/stat"});
  std::string all = joined(run.pieces);
  auto blank = all.find(' ');
  ASSERT_NE(blank, std::string::npos) << all;
  EXPECT_EQ(std::stol(all.substr(0, blank)), std::stol(all.substr(blank + 1)));  // pid == pgid
  EXPECT_NE(std::stol(all.substr(blank + 1)), static_cast<long>(::getpgrp()));
}

// Double quotes group blanks into one argument and are removed, an empty pair gives an empty
// argument, runs of blanks split only once, and text of blanks alone gives no arguments.
TEST(ProcessRunner, CommandTextIsSplitAtBlanksOutsideQuotes) {
  EXPECT_EQ(splitCommandLine("\"/opt/my dir/orvane\"  -u 1 -o \"\" \"a b.tif\""),
            (std::vector<std::string>{"/opt/my dir/orvane", "-u", "1", "-o", "", "a b.tif"}));
  EXPECT_EQ(splitCommandLine("   "), std::vector<std::string>{});
  EXPECT_EQ(splitCommandLine("--raw \" -H 2 -q 3 -w\""),
            (std::vector<std::string>{"--raw", " -H 2 -q 3 -w"}));
}

TEST(ProcessRunner, ChildIsEndedWhenTheFrontEndDies) {
  // This test process adopts orphans, so the child becomes its child once
  // the front end is gone and its end can be awaited.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // The forked process plays the front end and runs a long child through ProcessRunner, sending
  // the child's pid back through the pipe once it prints started; after SIGKILL, which cannot be
  // caught, the child must still get SIGTERM, which its trap turns into exit 143.
  pid_t frontEnd = fork();
  if (frontEnd == 0) {
    // A front end running a child that works for 30 seconds unless ended.
    close(report[0]);
    ProcessRunner runner;
    runner.addListener([&](const std::string& piece) {
      // Output may arrive split or merged, so the word is searched inside each piece; processId is
      // read only after the child has printed, when it has surely started.
      if (piece.find("started") == std::string::npos) return;
      pid_t child = runner.processId;
      if (write(report[1], &child, sizeof child) != sizeof child) _exit(3);
    });
    runner.execute({"/bin/sh", "-c",
                       "trap 'exit 143' TERM; echo started; i=0; "
                       "while [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done"});
    // _exit leaves the forked copy without running the parent's exit handlers or test framework
    // teardown.
    _exit(0);
  }
  ASSERT_GT(frontEnd, 0);
  close(report[1]);
  pid_t child = 0;
  ASSERT_EQ(read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(report[0]);
  ASSERT_EQ(kill(frontEnd, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(frontEnd, &status, 0), frontEnd);
  // Without the subreaper flag the orphaned child would be adopted by another process and this
  // waitpid could not reap it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;  // ended by SIGTERM
  while (waitpid(-1, &status, 0) > 0) {}  // the child's last sleep
  // Clearing the flag keeps later tests from adopting stray orphans.
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The shell kills itself with signal 9, and the runner reports it in shell style as 128 + 9 = 137.
TEST(ProcessRunner, KilledChildReportsSignal) {
  ChildRun run;
  execute(run, {"/bin/sh", "-c", "kill -9 $$"});
  EXPECT_EQ(run.rc, 128 + 9);
}

}  // namespace
