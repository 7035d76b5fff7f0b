// The engine program as a user starts it: texts, exit statuses and the
// arguments that end a run before any image work.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testsupport::runProgram;

testsupport::RunResult orvane(std::vector<std::string> args) {
  args.insert(args.begin(), ORVANE_BIN);
  return runProgram(args);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Program, NoArgumentsPrintsBannerAndUsage) {
  auto r = orvane({});
  EXPECT_EQ(r.exitCode, 0);
  auto out = lines(r.output);
  ASSERT_GT(out.size(), 10u);
  EXPECT_EQ(out[0], "Orvane " ORVANE_VERSION);
  EXPECT_FALSE(out[1].empty());
  EXPECT_EQ(out[2].rfind("https://", 0), 0u) << out[2];
  EXPECT_EQ(out[3], " Usage: ");
  EXPECT_EQ(out[4], "");
  EXPECT_EQ(out[5], "    orvane [options] input_file [input_file] [input_file] [...]");
  // The text ends with its last option line and two empty lines.
  const std::string end = "  -k n         Gamma: Used to compute relative exposures. Default=2.20\n\n\n";
  ASSERT_GE(r.output.size(), end.size());
  EXPECT_EQ(r.output.substr(r.output.size() - end.size()), end);
}

TEST(Program, UsageShowsTheDefaults) {
  auto r = orvane({});
  for (const char* line : {
           "  -p n           Number of fusion iterations (1 or 2). Default=2\n",
           "  --wMode1 n       Laplacian combination mode for iteration 1. Default=1\n",
           "  --wMode2 n       Laplacian combination mode for iteration 2. Default=0\n",
           "  --wExposure1 n   Weight for well-exposed pixels for iteration 1. Default=0.00\n",
           "  --wExposure2 n   Weight for well-exposed pixels for iteration 2. Default=1.00\n",
           "  --wContrast1 n   Weight for contrasty pixels for iteration 1. Default=1.00\n",
           "  --wContrast2 n   Weight for contrasty pixels for iteration 2. Default=0.00\n",
           "  --wSaturation1 n Weight for saturated pixels in iteration 1. Default=0.00\n",
           "  --wSaturation2 n Weight for saturated pixels in iteration 2. Default=0.00\n",
           "  -e n         Exposure difference threshold in stops. Default=0.33\n",
           "  -z n         Exposure weight creation mode: 0=Greyscale, 1=Color. Default=0\n",
       })
    EXPECT_TRUE(contains(r.output, line)) << line;
}

// Options before -h become the defaults shown; arguments after it are not
// read, not even an option that lacks its value.
TEST(Program, HelpShowsCurrentValues) {
  auto r = orvane({"--wExposure1", "0.5", "-p", "1", "-k", "1,8", "-h", "-p", "9", "-o"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(contains(r.output, "for iteration 1. Default=0.50\n"));
  EXPECT_TRUE(contains(r.output, "(1 or 2). Default=1\n"));
  EXPECT_TRUE(contains(r.output, "exposures. Default=1.80\n"));
  EXPECT_FALSE(contains(r.output, "Fatal Error"));
}

TEST(Program, VersionExitsWithZero) {
  auto r = orvane({"-V", "-h"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(contains(r.output, "MIT"));
  EXPECT_TRUE(contains(r.output, ORVANE_VERSION));
  EXPECT_FALSE(contains(r.output, " Usage: "));
}

TEST(Program, OptionWithoutItsValueFails) {
  for (const char* option : {"-o", "--wMode2", "-nl", "-l"}) {
    SCOPED_TRACE(option);
    auto r = orvane({"a.tif", option});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.output, std::string("Fatal Error: Option ") + option + " needs an argument\n"))
        << r.output;
  }
}

TEST(Program, NoInputIsAFatalError) {
  auto r = orvane({"-v", "-p", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.output, "Fatal Error: ")) << r.output;
}

}  // namespace
