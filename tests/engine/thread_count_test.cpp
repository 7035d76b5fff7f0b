// The number of threads: chosen from the CPUs, the memory budget and
// ORVANE_THREADS, and without any effect on a result's bytes.
#include "engine/base/thread_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/fusion_fixtures.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kGiB = 1024.0 * 1024 * 1024;

struct ThreadCase {
  const char* name;
  const char* requested;  // ORVANE_THREADS, null when unset
  int cpus;
  double budget;
  int expected;
};

class ThreadCountChoice : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadCountChoice, FollowsCpusBudgetAndOverride) {
  const ThreadCase& c = GetParam();
  EXPECT_EQ(chooseThreadCount(c.requested, c.cpus, c.budget), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadCountChoice,
    ::testing::Values(
        ThreadCase{"AllCpusWithoutClamp", nullptr, 32, 8 * kGiB, 32},
        ThreadCase{"OneCpu", nullptr, 1, 8 * kGiB, 1},
        ThreadCase{"MemoryBoundsThreads", nullptr, 64, 4 * kThreadBytes, 4},
        ThreadCase{"TinyMemoryStillOneThread", nullptr, 8, 0.0, 1},
        ThreadCase{"OverrideWins", "7", 2, 8 * kGiB, 7},
        ThreadCase{"OverrideIgnoresMemory", "3", 64, 0.0, 3},
        ThreadCase{"OverrideOne", "1", 16, 8 * kGiB, 1},
        ThreadCase{"OverrideCapped", "100000", 4, 8 * kGiB, kMaxThreads},
        ThreadCase{"ZeroIgnored", "0", 6, 8 * kGiB, 6},
        ThreadCase{"NegativeIgnored", "-2", 6, 8 * kGiB, 6},
        ThreadCase{"TextIgnored", "many", 6, 8 * kGiB, 6},
        ThreadCase{"TrailingTextIgnored", "4x", 6, 8 * kGiB, 6},
        ThreadCase{"EmptyIgnored", "", 6, 8 * kGiB, 6}),
    [](const ::testing::TestParamInfo<ThreadCase>& info) { return std::string(info.param.name); });

// Large enough (per image well over the small-job size) that rows, level
// files and images are split over the threads.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

int bracketShot(int x, int y, int c, double stops) {
  const double radiance = 0.02 + 0.9 * (x % 61) / 61.0 * ((y / 15) % 2 ? 1.0 : 0.4);
  const double v = std::min(1.0, radiance * (1.0 - 0.2 * c) * std::pow(2.0, stops));
  return static_cast<int>(255 * std::pow(v, 1 / 2.2));
}

int focusShot(int x, int y, int c, int index) {
  const bool sharp = x * 3 / kWidth == index;
  const int v = sharp ? (((x / 2 + y / 2) % 2) ? 210 : 30) : 120;
  return std::clamp(v + c * 12 - (y % 19), 0, 255);
}

struct RunCase {
  const char* name;
  const char* set;  // "bracket" or "focus"
  std::vector<std::string> options;
  bool levelFiles = false;  // levels through files instead of memory
};

class ThreadCountResult : public ::testing::TestWithParam<RunCase> {
 protected:
  std::vector<std::string> makeInputs(const std::string& set) {
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
      const std::string name = work_.file("in" + std::to_string(i) + ".tif");
      if (set == "bracket") {
        const double stops = -2.0 + 2.0 * i;
        fixtures::writeTiff(name, Region{0, 0, kWidth, kHeight}, 3,
                            [stops](int x, int y, int c) { return bracketShot(x, y, c, stops); });
      } else {
        fixtures::writeTiff(name, Region{0, 0, kWidth, kHeight}, 3,
                            [i](int x, int y, int c) { return focusShot(x, y, c, i); });
      }
      names.push_back(name);
    }
    return names;
  }

  // The bytes of the result file of a run with ORVANE_THREADS=threads.
  std::string resultBytes(const std::vector<std::string>& inputs, const RunCase& c,
                          const std::string& threads) {
    const std::string output = work_.file("r" + threads + ".tif");
    std::vector<std::string> args{ORVANE_BIN};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("-o");
    args.push_back(output);
    args.insert(args.end(), inputs.begin(), inputs.end());
    std::vector<std::string> env{"TMPDIR=" + tmp_.path(), "ORVANE_THREADS=" + threads};
    if (c.levelFiles) env.push_back("ORVANE_MEMORY_MB=0");
    const auto run = testsupport::runProgram(args, work_.path(), env);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return testsupport::readFile(output);
  }

  testsupport::TempDir work_;
  testsupport::TempDir tmp_;
};

TEST_P(ThreadCountResult, SameBytesForAnyThreadCount) {
  const RunCase& c = GetParam();
  const std::vector<std::string> inputs = makeInputs(c.set);
  const std::string one = resultBytes(inputs, c, "1");
  ASSERT_FALSE(one.empty());
  EXPECT_TRUE(resultBytes(inputs, c, "2") == one) << "2 threads differ from 1";
  EXPECT_TRUE(resultBytes(inputs, c, "7") == one) << "7 threads differ from 1";
  // More threads than rows in a blending band: every thread still gets
  // rows of the band of its own.
  EXPECT_TRUE(resultBytes(inputs, c, "40") == one) << "40 threads differ from 1";
}

const std::vector<std::string> kFocusOptions = {
    "-p", "1", "--wExposure", "0", "--wSaturation", "0", "--wContrast", "1",
    "--wMode", "1", "-u", "1", "-t", "0.1"};

INSTANTIATE_TEST_SUITE_P(
    Runs, ThreadCountResult,
    ::testing::Values(RunCase{"Bracket", "bracket", {}},
                      RunCase{"BracketNoiseLzw", "bracket",
                              {"-nb", "-nl", "1", "-nc", "1", "--compression", "LZW"}},
                      RunCase{"FocusStack", "focus", kFocusOptions},
                      RunCase{"BracketLevelFiles", "bracket", {}, true},
                      RunCase{"BracketHaloFree", "bracket", {"--halo-free"}},
                      RunCase{"BracketHaloFreeLevelFiles", "bracket", {"--halo-free"}, true},
                      RunCase{"FocusStackLevelFiles", "focus", kFocusOptions, true}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
