// --progress=machine: the lines a front end reads (progress, level count,
// result) come one per event, rise from 0 to 1, name the file written, and
// leave the human output as it is; without the flag there are none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/console.h"
#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool isMachineLine(const std::string& line) { return !line.empty() && line[0] == '@'; }

// The output without its machine lines and without the run's timings,
// which differ from run to run.
std::string humanPart(const std::string& output) {
  std::string text;
  for (const std::string& line : linesOf(output))
    if (!isMachineLine(line) && !contains(line, "seconds")) text += line + '\n';
  return text;
}

struct RunShape {
  const char* title;
  std::vector<std::string> options;
  int frames;
  const char* extension = ".tif";
};

void PrintTo(const RunShape& c, std::ostream* os) { *os << c.title; }

class MachineProgress : public ::testing::TestWithParam<RunShape> {};

TEST_P(MachineProgress, LinesRiseToTheResultAndLeaveTheHumanOutputAlone) {
  const RunShape& c = GetParam();
  // A folder each, so that the second run finds no preview cache of the first.
  Scratch s, first;
  std::vector<std::string> inputs;
  for (int k = 0; k < c.frames; ++k) {
    inputs.push_back("f" + std::to_string(k) + ".jpg");
    for (const Scratch* folder : {&s, &first})
      programrun::writeFrame(folder->file(inputs.back()), -80 + 160 * k / (c.frames - 1));
  }
  auto args = [&](const std::string& output, bool machine) {
    std::vector<std::string> a = c.options;
    if (machine) a.insert(a.begin(), "--progress=machine");
    a.insert(a.end(), {"-o", output});
    a.insert(a.end(), inputs.begin(), inputs.end());
    return a;
  };
  const std::string humanName = std::string("human") + c.extension;
  const std::string machineName = std::string("machine") + c.extension;
  const testsupport::RunResult human = first.run(args(humanName, false));
  ASSERT_EQ(human.exitCode, 0) << human.output;
  const testsupport::RunResult machine = s.run(args(machineName, true));
  ASSERT_EQ(machine.exitCode, 0) << machine.output;

  for (const std::string& line : linesOf(human.output)) EXPECT_FALSE(isMachineLine(line)) << line;
  std::string expectedHuman = humanPart(human.output);
  for (size_t at; (at = expectedHuman.find(humanName)) != std::string::npos;)
    expectedHuman.replace(at, humanName.size(), machineName);
  EXPECT_EQ(humanPart(machine.output), expectedHuman);

  std::vector<std::string> machineLines;
  for (const std::string& line : linesOf(machine.output))
    if (isMachineLine(line)) machineLines.push_back(line);
  ASSERT_GE(machineLines.size(), 3u) << machine.output;

  double last = -1;
  int progressLines = 0;
  std::string levels;
  for (const std::string& line : machineLines) {
    if (line.rfind("@progress ", 0) == 0) {
      const double value = std::strtod(line.c_str() + 10, nullptr);
      EXPECT_GE(value, 0.0) << line;
      EXPECT_LE(value, 1.0) << line;
      EXPECT_GT(value, last) << machine.output;
      last = value;
      ++progressLines;
    } else if (line.rfind("@levels ", 0) == 0) {
      levels = line.substr(8);
    } else {
      EXPECT_EQ(line.rfind("@output ", 0), 0u) << line;
    }
  }
  EXPECT_GE(progressLines, c.frames + 1) << machine.output;  // an image at a time, then the fusion
  EXPECT_EQ(last, 1.0);
  EXPECT_TRUE(contains(machine.output, "\nLevels: " + levels + "\n")) << machine.output;
  EXPECT_FALSE(levels.empty());
  // The result's line comes last, once the file is there under its name.
  EXPECT_EQ(machineLines.back(), "@output " + machineName);
  EXPECT_TRUE(testsupport::pathExists(s.file(machineName)));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MachineProgress,
    ::testing::Values(RunShape{"TwoFrames", {}, 2}, RunShape{"TwoIterationsOfFour", {"-p", "2"}, 4},
                      RunShape{"Preview", {"--gConstrain", "24x20"}, 3},
                      RunShape{"JpegResult", {"-j", "90"}, 3, ".jpg"}),
    [](const ::testing::TestParamInfo<RunShape>& info) { return std::string(info.param.title); });

// Inside a capture (work that runs ahead on a helper thread) as on the
// console: a machine line waits for the human line it would cut, and a
// human line never starts with '@' while machine lines are on.
TEST(MachineLinesOnTheConsole, NeverCutOrImitatedByHumanLines) {
  setMachineLines(true);
  std::string text;
  {
    ConsoleCapture capture;
    consoleWrite("[1/2] Analyzing @a.jpg");
    consoleMachineLine("@progress 0.250");
    consoleWrite("...\n@b.jpg: a message\n");
    consoleMachineLine("@progress 0.500");
    text = capture.text();
  }
  setMachineLines(false);
  EXPECT_EQ(text, "[1/2] Analyzing @a.jpg...\n@progress 0.250\n @b.jpg: a message\n@progress 0.500\n");
  {
    ConsoleCapture capture;
    consoleWrite("@c.jpg\n");
    consoleMachineLine("@progress 0.750");
    text = capture.text();
  }
  EXPECT_EQ(text, "@c.jpg\n");  // machine lines off: nothing changes
}

TEST(MachineProgressOption, HumanIsTheDefaultAndOtherValuesAreRefused) {
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), -40);
  programrun::writeFrame(s.file("b.jpg"), 40);
  const testsupport::RunResult human = s.run({"--progress=human", "-o", "r.tif", "a.jpg", "b.jpg"});
  EXPECT_EQ(human.exitCode, 0) << human.output;
  EXPECT_FALSE(contains(human.output, "\n@")) << human.output;
  const testsupport::RunResult odd = s.run({"--progress=json", "-o", "r.tif", "a.jpg", "b.jpg"});
  EXPECT_EQ(odd.exitCode, 1);
  EXPECT_TRUE(contains(odd.output, "Fatal Error: Unknown option --progress=json")) << odd.output;
}

TEST(MachineProgressOption, AFailedRunNamesNoResult) {
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), -40);
  const testsupport::RunResult r = s.run({"--progress=machine", "-o", "r.tif", "a.jpg", "missing.jpg"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_FALSE(contains(r.output, "@output")) << r.output;
}

}  // namespace
