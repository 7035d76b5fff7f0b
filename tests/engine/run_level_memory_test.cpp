// Whole engine runs with the pyramid levels kept in memory against runs
// that keep them in files (ORVANE_MEMORY_MB=0): byte for byte the same
// result for every kind of fusion, no level file written when they are
// in memory, and -d still leaving every file it always left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <string>
#include <vector>

#include "engine/imaging/pixel.h"
#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

// Three frames: two of nearly the same exposure (a focus-blended group in
// iteration 1) and a brighter one.
std::vector<std::string> bracket(const Scratch& s, int width = 96, int height = 72) {
  std::vector<std::string> names;
  const int exposures[] = {-40, -36, 60};
  for (int k = 0; k < 3; ++k) {
    names.push_back("f" + std::to_string(k) + ".jpg");
    programrun::writeFrame(s.file(names.back()), exposures[k], width, height);
  }
  return names;
}

// Two TIFF frames placed apart on the canvas: pixels that only one of
// them covers, and some that neither covers.
std::vector<std::string> placedFrames(const Scratch& s) {
  const Region places[] = {{0, 0, 60, 40}, {25, 18, 50, 36}};
  std::vector<std::string> names;
  for (int k = 0; k < 2; ++k) {
    names.push_back("p" + std::to_string(k) + ".tif");
    fixtures::writeTiff(s.file(names.back()), places[k], 3, [k](int x, int y, int c) {
      return (x * 5 + y * 11 + c * 30 + k * 90) % 256;
    });
  }
  return names;
}

testsupport::RunResult runWith(const Scratch& s, const std::string& memoryMb,
                               std::vector<std::string> args) {
  args.insert(args.begin(), ORVANE_BIN);
  std::vector<std::string> env = {"TMPDIR=" + s.tmp()};
  env.push_back(memoryMb.empty() ? "ORVANE_MEMORY_MB" : "ORVANE_MEMORY_MB=" + memoryMb);
  return testsupport::runProgram(args, s.path(), env);
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct FusionCase {
  const char* name;
  std::vector<std::string> options;
  bool placed;
};

class LevelsInMemory : public ::testing::TestWithParam<FusionCase> {};

// The same run with levels in memory (the default budget and a large
// one) and in files gives the same result file, byte for byte.
TEST_P(LevelsInMemory, ResultIsTheSameAsWithLevelFiles) {
  const FusionCase& c = GetParam();
  Scratch s;
  const std::vector<std::string> inputs = c.placed ? placedFrames(s) : bracket(s);
  std::string reference;
  for (const char* memory : {"0", "", "4000"}) {
    const std::string out = std::string("r") + memory + ".tif";
    const auto r = runWith(s, memory, concat(concat(c.options, {"-o", out}), inputs));
    ASSERT_EQ(r.exitCode, 0) << c.name << " with ORVANE_MEMORY_MB=" << memory << "\n" << r.output;
    const std::string bytes = testsupport::readFile(s.file(out));
    ASSERT_FALSE(bytes.empty());
    if (reference.empty()) reference = bytes;
    else EXPECT_TRUE(bytes == reference) << c.name << ": ORVANE_MEMORY_MB=" << memory
                                         << " gives another result than level files";
  }
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Fusions, LevelsInMemory,
    ::testing::Values(
        FusionCase{"defaults", {}, false},
        FusionCase{"focus", {"-p", "1", "--wExposure", "0", "--wSaturation", "0", "--wContrast", "1",
                             "--wMode", "1"}, false},
        FusionCase{"ycc_saturation_hybrid", {"-c", "--wSaturation", "0.4", "--wMode", "2", "-u", "2"},
                   false},
        FusionCase{"maximum_noise_during", {"-nf", "-nl", "2", "-nc", "2", "-nL", "0.5", "-nC", "0.5"},
                   false},
        FusionCase{"placed_frames", {"-p", "1", "--wContrast", "0.5", "--wSaturation", "0.5"}, true},
        FusionCase{"placed_maximum", {"-p", "1", "--wMode", "1", "--wContrast", "1"}, true},
        FusionCase{"one_level", {"-l", "1"}, true}),
    [](const ::testing::TestParamInfo<FusionCase>& info) { return std::string(info.param.name); });

// Runs the engine with a limit on the size of any file it writes: a level
// file of these frames is larger than the limit, the result is not.
int runWithFileSizeLimit(const Scratch& s, const std::string& memoryMb,
                         const std::vector<std::string>& inputs, rlim_t limit) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", s.tmp().c_str(), 1);
    setenv("ORVANE_MEMORY_MB", memoryMb.c_str(), 1);
    if (chdir(s.path().c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    std::vector<std::string> args = {ORVANE_BIN, "-p", "1", "-o", "r.tif"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// With room in the budget no level file is written at all; a budget of
// 0 (or one megabyte, too small for these levels) writes them again.
TEST(LevelsInMemory, NoLevelFileIsWrittenWhileTheyFit) {
  Scratch s;
  const std::vector<std::string> inputs = bracket(s, 640, 480);
  // Level 0 alone takes 640 x 480 x 8 bytes in its file; the 8-bit
  // compressed result takes far less.
  const rlim_t limit = 640 * 480 * sizeof(WorkPixel) / 2;
  EXPECT_EQ(runWithFileSizeLimit(s, "64", inputs, limit), 0);
  EXPECT_TRUE(testsupport::pathExists(s.file("r.tif")));
  EXPECT_NE(runWithFileSizeLimit(s, "0", inputs, limit), 0);
  EXPECT_NE(runWithFileSizeLimit(s, "1", inputs, limit), 0);
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
}

// The names, sorted, with the path checksum dropped from the files of a
// group image (its path is in the run's own folder, which differs per run).
std::vector<std::string> comparable(std::vector<std::string> names) {
  for (std::string& name : names)
    if (name.rfind("fcsblend", 0) == 0 && name.find("_t_841") != name.rfind('_'))
      name = name.substr(0, name.rfind('_'));
  std::sort(names.begin(), names.end());
  return names;
}

// -d keeps the level, weight, Gaussian and collapse files, and -f the
// focus-blended images, whatever the memory budget.
TEST(LevelsInMemory, DebugAndKeptFilesAreWrittenAsEver) {
  Scratch s;
  const std::vector<std::string> inputs = bracket(s);
  std::vector<std::string> kept[2];
  int k = 0;
  for (const char* memory : {"0", "4000"}) {
    const auto r = runWith(s, memory, concat({"-d", "-f", "-o", "r.tif"}, inputs));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    kept[k++] = comparable(s.leftovers());
    for (const std::string& name : s.leftovers()) unlink((s.privateDir() + "/" + name).c_str());
  }
  std::vector<std::string> onlyOne;
  std::set_symmetric_difference(kept[0].begin(), kept[0].end(), kept[1].begin(), kept[1].end(),
                                std::back_inserter(onlyOne));
  EXPECT_EQ(onlyOne, std::vector<std::string>{}) << "files kept by one of the runs only";
  for (const char* part : {"_l_", "_e_", "_c_", "_g_", "fcsblend", "result"})
    EXPECT_TRUE(std::any_of(kept[1].begin(), kept[1].end(),
                            [part](const std::string& n) { return contains(n, part); }))
        << "no file with " << part;
}

}  // namespace
