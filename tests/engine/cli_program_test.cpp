// The engine program as a user starts it: texts, exit statuses and the
// arguments that end a run before any image work.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/params.h"
#include "engine/io/tiff_io.h"

#include "tests/support/test_support.h"

namespace {

using testsupport::runProgram;

// Puts the engine binary in front as argv[0], so callers list only the user's words. args is taken
// by value, so the insert leaves the caller's vector as it was.
testsupport::RunResult orvane(std::vector<std::string> args) {
  args.insert(args.begin(), ORVANE_BIN);
  return runProgram(args);
}

// Splits text at '\n' with std::getline, so a final newline adds no empty element but an inner
// blank line does: "a\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Substring test; an empty part is found in any text, since find("") returns 0.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Running with no arguments is not an error and exits with 0. The size check guards the indexed
// reads below and also requires a usage text of real length.
TEST(Program, NoArgumentsPrintsBannerAndUsage) {
  auto r = orvane({});
  EXPECT_EQ(r.exitCode, 0);
  auto out = lines(r.output);
  ASSERT_GT(out.size(), 10u);
  // ORVANE_VERSION must be a string literal for this concatenation to compile.
  EXPECT_EQ(out[0], "Orvane " ORVANE_VERSION);
  EXPECT_FALSE(out[1].empty());
  EXPECT_EQ(out[2].rfind("https://", 0), 0u) << out[2];
  EXPECT_EQ(out[3], " Usage: ");
  EXPECT_EQ(out[4], "");
  EXPECT_EQ(out[5], "    orvane [options] input_file [input_file] [input_file] [...]");
  // The text ends with its last option line and two empty lines.
  const std::string end = "  -k n         Gamma: Used to compute relative exposures. Default=2.20\n\n\n";
  // Guards the substr below: with a shorter output, size() - end.size() would wrap around as
  // size_t and substr would throw std::out_of_range.
  ASSERT_GE(r.output.size(), end.size());
  EXPECT_EQ(r.output.substr(r.output.size() - end.size()), end);
}

// Each expected line keeps its leading spaces and trailing newline, so the column alignment and
// the number format are matched exactly. Float defaults print with two decimals and integer ones
// plainly.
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
  // Trace: --wExposure1 0.5 shows as 0.50, -p 1 as Default=1, and -k "1,8" is read with a decimal
  // comma and shows as 1.80. The -p 9 and the -o after -h are never read.
  auto r = orvane({"--wExposure1", "0.5", "-p", "1", "-k", "1,8", "-h", "-p", "9", "-o"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(contains(r.output, "for iteration 1. Default=0.50\n"));
  EXPECT_TRUE(contains(r.output, "(1 or 2). Default=1\n"));
  EXPECT_TRUE(contains(r.output, "exposures. Default=1.80\n"));
  // A dangling -o that was read would give "Fatal Error: Option -o needs an argument", as
  // OptionWithoutItsValueFails shows.
  EXPECT_FALSE(contains(r.output, "Fatal Error"));
}

TEST(Program, VersionExitsWithZero) {
  // -V comes first, so the version text is printed, the -h after it is not acted on, and the
  // status is 0.
  auto r = orvane({"-V", "-h"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(contains(r.output, "MIT"));
  EXPECT_TRUE(contains(r.output, ORVANE_VERSION));
  EXPECT_FALSE(contains(r.output, " Usage: "));
}

TEST(Program, OptionWithoutItsValueFails) {
  // Each option comes after an input name, so the failure comes from the missing value and not
  // from missing input. The expected exit status is 1.
  for (const char* option : {"-o", "--wMode2", "-nl", "-l"}) {
    SCOPED_TRACE(option);
    auto r = orvane({"a.tif", option});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.output, std::string("Fatal Error: Option ") + option + " needs an argument\n"))
        << r.output;
  }
}

TEST(Program, NoInputIsAFatalError) {
  // -v and -p 1 are both valid, so the only fault left is the missing input file list.
  auto r = orvane({"-v", "-p", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.output, "Fatal Error: Not enough images specified for fusion\n")) << r.output;
}

// Two small 8-bit RGB frames of one scene, a dark and a bright one.
void writeBracket(const testsupport::TempDir& dir) {
  // Each frame is 48x32 interleaved RGB. The bright frame stores x*3 + y*2 + c*20, which peaks at
  // 47*3 + 31*2 + 2*20 = 243 and fits in uint8_t. The dark frame divides by 3, giving 81 at that
  // pixel.
  const int width = 48, height = 32;
  for (int frame = 0; frame < 2; ++frame) {
    // The cast makes the size product use size_t rather than int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
          pixels[(static_cast<size_t>(y) * width + x) * 3 + c] =
              static_cast<uint8_t>((x * 3 + y * 2 + c * 20) / (frame == 0 ? 3 : 1));
    // The region covers the whole frame from the origin. Frame 0 is written as dark.tif and frame
    // 1 as bright.tif, with default TiffWriteSettings.
    Region place{0, 0, width, height};
    writeTiffImage(dir.file(frame == 0 ? "dark.tif" : "bright.tif"), pixels.data(), width, height, 3, 3, 0,
                   0, 0, &place, TiffWriteSettings{});
  }
}

// Runs the engine with options on the bracket of writeBracket in dir,
// fusing into dir/fused.tif.
testsupport::RunResult runOnBracket(const testsupport::TempDir& dir,
                                    const std::vector<std::string>& options) {
  // Caller options come first, then -o with the output and the two inputs, all as paths inside
  // dir.
  std::vector<std::string> args{ORVANE_BIN};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-o", dir.file("fused.tif"), dir.file("dark.tif"), dir.file("bright.tif")});
  // runProgram also gets the directory and a TMPDIR setting that points into it.
  return runProgram(args, dir.path(), {"TMPDIR=" + dir.path()});
}

// Out-of-range values are repaired with their lines, in the order of the
// checks, and the run still completes.
TEST(Program, RepairedValuesDoNotStopTheRun) {
  // Trace: -p 3 is reset to 2, and the 1,1,1 weights of iteration 1 become thirds and are
  // reported. --wMode2 7 is reset, and -k 0,45 (0.45) is out of range. The second --cBr, 5.5,
  // replaces 6, so no brightness line is printed.
  testsupport::TempDir dir;
  writeBracket(dir);
  const std::string result = dir.file("fused.tif");
  auto r = runOnBracket(dir, {"-v", "-p", "3", "--wMode2", "7", "-k", "0,45", "--cBr", "6", "--cBr", "5.5",
                              "--wExposure1", "1", "--wContrast1", "1", "--wSaturation1", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The repair lines must be contiguous and in check order, followed directly by the start of the
  // parameter echo.
  const std::string repairs =
      "Invalid iteration count...resetting to 2\n"
      "Invalid weights (must sum to 1 for each iteration)...resetting\n"
      "Invalid laplacian combination mode 2...resetting\n"
      "Invalid Gamma value...resetting\n"
      "Output: " + result + "\nInput Images: 2\nIterations: 2\n";
  EXPECT_TRUE(contains(r.output, repairs)) << r.output;
  // The 5.50 shows that the later --cBr overrides the earlier one.
  EXPECT_TRUE(contains(r.output, "Exposure Diff Threshold: 0.33, Gamma=2.20\n"
                                 "Exposure curve params [b,c,s,h,sf,hf] = 5.50, "));
  // Iteration 1 keeps its default Maximum mode, and iteration 2 is back at its own default,
  // Average. The thirds print as 0.33.
  EXPECT_TRUE(contains(r.output, "  Fusion iteration 1:\n"
                                 "    Weights (Exposure, Contrast, Saturation) = 0.33, 0.33, 0.33\n"
                                 "    Laplacian combination mode=Maximum\n"
                                 "  Fusion iteration 2:\n"
                                 "    Weights (Exposure, Contrast, Saturation) = 1.00, 0.00, 0.00\n"
                                 "    Laplacian combination mode=Average\n\n"));
  // The repairs still let the fused image be written.
  EXPECT_TRUE(testsupport::pathExists(result));
}

// -dt ends the run with the elapsed time under the name the program was
// started with.
TEST(Program, TimingLineNamesTheProgram) {
  testsupport::TempDir dir;
  writeBracket(dir);
  auto r = runOnBracket(dir, {"-dt"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The name printed is argv[0] exactly as passed, here the full ORVANE_BIN path, followed by a
  // colon and two spaces.
  EXPECT_TRUE(contains(r.output, std::string(ORVANE_BIN) + ":  Elapsed time=")) << r.output;
}

// -C prints the weight curve once, before the parameter echo.
TEST(Program, CurveIsPrintedOnce) {
  testsupport::TempDir dir;
  writeBracket(dir);
  auto r = runOnBracket(dir, {"-C"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Counts lines that start with "exposure:". Exactly 256 are expected, so a second print of the
  // curve would double the count.
  int curveLines = 0;
  for (const std::string& line : lines(r.output))
    if (line.rfind("exposure:", 0) == 0) ++curveLines;
  EXPECT_EQ(curveLines, 256);
  // If "exposure:" is missing, find returns npos, which is not less than any position, so the
  // check fails.
  EXPECT_LT(r.output.find("exposure:"), r.output.find("Output: "));
}

}  // namespace
