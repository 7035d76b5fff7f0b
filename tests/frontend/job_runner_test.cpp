// Several commands at once through JobRunner, with stand-in programs
// (shell commands) in place of the engine.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <string>
#include <vector>

#include "frontend/engine_client/job_runner.h"
#include "tests/support/test_support.h"

namespace {

// The runner receives an argument vector, so quoting inside script is left to /bin/sh.
std::vector<std::string> sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

// A job that records how many of its kind run at the same moment: it
// adds a file while it runs and notes the number of files it sees.
std::string countingJob(const std::string& dir, int n) {
  // Each job sleeps for 0.3 s while its running file exists, so jobs started together overlap.
  // grep then counts how many running files exist at that moment.
  return "touch '" + dir + "/running." + std::to_string(n) + "'; sleep 0.3; "
         "ls '" + dir + "' | grep -c '^running' >> '" + dir + "/seen'; "
         "rm '" + dir + "/running." + std::to_string(n) + "'; echo job " + std::to_string(n);
}

TEST(JobRunner, RunsAtMostTheGivenNumberAtOnceAndKeepsEachOutput) {
  // With 6 jobs, the highest count recorded should equal the limit, both for 1 and for 3.
  for (size_t parallel : {1u, 3u}) {
    testsupport::TempDir dir;
    std::vector<std::vector<std::string>> commands;
    for (int i = 0; i < 6; ++i) commands.push_back(sh(countingJob(dir.path(), i)));
    JobRunner runner;
    runner.parallelJobs = parallel;
    std::vector<size_t> started, finished;
    runner.onStarted = [&](size_t i) { started.push_back(i); };
    runner.onFinished = [&](size_t i, const JobResult& r) {
      finished.push_back(i);
      EXPECT_EQ(r.output, "job " + std::to_string(i) + "\n");
    };
    std::vector<JobResult> results = runner.run(commands);
    ASSERT_EQ(results.size(), 6u);
    for (const auto& r : results) {
      EXPECT_TRUE(r.started);
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_FALSE(r.stopped);
    }
    EXPECT_EQ(started, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));  // started in list order
    EXPECT_EQ(finished.size(), 6u);
    int most = 0;
    std::string seen = testsupport::readFile(dir.file("seen"));
    // Each grep -c line ends in '\n', so the last step lands on seen.size() and the loop stops.
    for (size_t p = 0; p < seen.size(); p = seen.find('\n', p) + 1) most = std::max(most, std::stoi(seen.substr(p)));
    EXPECT_EQ(most, static_cast<int>(parallel)) << seen;
  }
}

TEST(JobRunner, AFailureNeverStopsTheOthers) {
  JobRunner runner;
  runner.parallelJobs = 2;
  std::vector<JobResult> results =
      runner.run({sh("echo one"), sh("echo 'Fatal Error: Cannot read x.jpg'; exit 1"), sh("exit 0"),
                  {"/nonexistent/orvane"}, sh("kill -9 $$")});
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[0].exitCode, 0);
  EXPECT_EQ(results[1].exitCode, 1);
  EXPECT_EQ(fatalLineOf(results[1].output), "Fatal Error: Cannot read x.jpg");
  EXPECT_EQ(results[2].exitCode, 0);
  // A program that cannot be started reports exit code 2. A job ended by a signal reports 128 plus
  // the signal number.
  EXPECT_EQ(results[3].exitCode, 2);  // the program is missing
  EXPECT_EQ(results[4].exitCode, 128 + SIGKILL);
}

TEST(JobRunner, StopEndsTheRunningCommandsAndStartsNoMore) {
  testsupport::TempDir dir;
  std::vector<std::vector<std::string>> commands;
  // Each job notes its start, then waits for SIGTERM (at most 30 s).
  for (int i = 0; i < 5; ++i)
    commands.push_back(sh("trap 'echo terminated; exit 143' TERM; echo started; touch '" + dir.file("s" + std::to_string(i)) +
                          "'; i=0; while [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done"));
  JobRunner runner;
  runner.parallelJobs = 2;
  // Ticks every 20 ms let onTick see the start files soon after the first two jobs begin.
  runner.tickIntervalMs = 20;
  std::atomic<bool> stop{false};
  runner.onTick = [&] {
    if (testsupport::pathExists(dir.file("s0")) && testsupport::pathExists(dir.file("s1"))) stop = true;
  };
  runner.stopRequested = [&] { return stop.load(); };
  std::vector<JobResult> results = runner.run(commands);
  ASSERT_EQ(results.size(), 5u);
  for (int i : {0, 1}) {
    EXPECT_TRUE(results[i].started);
    EXPECT_TRUE(results[i].stopped);
    // 143 is 128 + SIGTERM, produced by the job's own trap. It shows each job was ended with
    // SIGTERM and had time to print "terminated".
    EXPECT_EQ(results[i].exitCode, 143) << results[i].output;
    EXPECT_NE(results[i].output.find("terminated"), std::string::npos);
  }
  // With stop requested, the three queued jobs are never started.
  for (int i : {2, 3, 4}) EXPECT_FALSE(results[i].started) << i;
  // The jobs loop for up to 30 s, so finishing well under 20 s means the stop cut them short.
  EXPECT_LT(results[0].elapsedMs, 20000);
}

TEST(JobRunner, NoCommandsIsNoWork) {
  JobRunner runner;
  EXPECT_TRUE(runner.run({}).empty());
}

TEST(JobRunner, FatalLineIsTheLastFatalErrorElseTheLastLine) {
  // The last "Fatal Error:" line is kept, without its "\r". It is found even when it starts
  // mid-line after progress text.
  EXPECT_EQ(fatalLineOf("a\nFatal Error: first\nFatal Error: second\r\nafter\n"), "Fatal Error: second");
  EXPECT_EQ(fatalLineOf("[1/2] Analyzing a.jpg.....Fatal Error: Out of memory\n"), "Fatal Error: Out of memory");
  // With no fatal line, the answer is the last nonempty line. Empty output gives "".
  EXPECT_EQ(fatalLineOf("line one\nline two\n\n"), "line two");
  EXPECT_EQ(fatalLineOf(""), "");
}

}  // namespace
