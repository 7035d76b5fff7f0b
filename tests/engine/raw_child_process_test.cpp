// Starting outside programs with an argument vector: output through a
// pipe or into a file, exit statuses, programs that cannot be started.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/child_process.h"

#include "tests/support/test_support.h"

using testsupport::readFile;
using testsupport::TempDir;

TEST(ChildProcess, CapturesStandardOutputWithArgumentsKeptWhole) {
  std::string out;
  // printf repeats its format for each argument, so each bracket shows one argument; blanks,
  // semicolons, quotes and $HOME arriving unchanged show that no shell splits or expands them.
  ChildResult r = runCapturingOutput({"printf", "[%s]\n", "a b", "c;d", "'e'\"f\"", "$HOME"}, out);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(out, "[a b]\n[c;d]\n['e'\"f\"]\n[$HOME]\n");
}

TEST(ChildProcess, ReportsExitStatusAndSignals) {
  std::string out;
  EXPECT_EQ(runCapturingOutput({"sh", "-c", "echo x; exit 3"}, out).exitStatus, 3);
  EXPECT_EQ(out, "x\n");
  // Death by signal 9 is reported as 128 + 9 = 137.
  EXPECT_EQ(runCapturingOutput({"sh", "-c", "kill -9 $$"}, out).exitStatus, 128 + 9);
}

TEST(ChildProcess, ProgramThatCannotBeStarted) {
  TempDir dir;
  // The output is filled beforehand to show that it is cleared when the program cannot be started.
  std::string out = "stale";
  ChildResult r = runCapturingOutput({dir.file("missing-program")}, out);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.exitStatus, CHILD_NOT_STARTED);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(runCapturingOutput({"orvane-no-such-program-on-path"}, out).started);
  // An empty argument vector also counts as not started.
  EXPECT_FALSE(runCapturingOutput({}, out).started);
}

TEST(ChildProcess, StandardInputIsEmpty) {
  std::string out;
  // Standard input is empty, so cat sees end of input at once and exits 0.
  ChildResult r = runCapturingOutput({"cat"}, out);  // would wait on a terminal
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(out, "");
}

TEST(ChildProcess, LargeOutputIsReadWhole) {
  std::string out;
  // A million bytes is far more than a typical pipe buffer holds, so the output must be read while
  // the child still runs.
  ChildResult r = runCapturingOutput({"head", "-c", "1000000", "/dev/zero"}, out);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(out.size(), 1000000u);
}

TEST(ChildProcess, OutputIntoAFileReplacesIt) {
  TempDir dir;
  const std::string path = dir.file("out.bin");
  // Old content longer than the new shows that the file is truncated, not overwritten in place.
  testsupport::writeFile(path, "old content that is longer");
  ChildResult r = runToFile({"printf", "new"}, path);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(readFile(path), "new");
  // An output file in a missing folder means the program is not started.
  EXPECT_FALSE(runToFile({"true"}, dir.file("no-folder/out.bin")).started);
  EXPECT_EQ(runToFile({"false"}, path).exitStatus, 1);
}
