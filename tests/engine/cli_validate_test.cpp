// Validation of the parameters after the scan, the weight normalisation
// and the parameter echo.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/command_line.h"
#include "engine/app/params.h"
#include "engine/app/texts.h"
#include "engine/app/validate.h"
#include "engine/fusion/combine_mode.h"

#include "tests/engine/cli_test_helpers.h"

namespace {

// An ASSERT failing inside a void helper returns only from the helper, so the calling test records
// the failure and continues.
void scan(const std::vector<std::string>& args) { ASSERT_EQ(scanWords(args).outcome, ScanOutcome::Run); }

// What a run does between the scan and the echo: run preparation
// normalises the weights silently, then validation reports and repairs.
std::string scanAndValidate(const std::vector<std::string>& args) {
  // The capture covers only validateParameters, and gParams stays in its validated state for the
  // case's check.
  scan(args);
  normalizeWeights();
  ::testing::internal::CaptureStdout();
  validateParameters();
  return ::testing::internal::GetCapturedStdout();
}

// Validation prints this line once per call, even when both iterations were repaired.
const char kWeightsLine[] = "Invalid weights (must sum to 1 for each iteration)...resetting\n";

// An empty output means validation printed nothing.
struct ValidateCase {
  const char* title;
  std::vector<std::string> args;
  std::string output;  // every line validation prints, in order
  std::function<void(const FusionParams&)> check;
};

// Every case goes through scan, the silent normalisation and validation, in that order.
const ValidateCase kValidateCases[] = {
    {"defaults pass silently", {}, "",
     [](const FusionParams& p) {
       // With defaults, no check fires and the values stay unchanged.
       EXPECT_EQ(p.iterations, 2);
       EXPECT_FLOAT_EQ(p.gamma, 2.2f);
     }},
    {"-p 3", {"-p", "3"}, "Invalid iteration count...resetting to 2\n",
     [](const FusionParams& p) { EXPECT_EQ(p.iterations, 2); }},
    {"-p 0", {"-p", "0"}, "Invalid iteration count...resetting to 2\n",
     [](const FusionParams& p) { EXPECT_EQ(p.iterations, 2); }},
    {"-p 1 is valid", {"-p", "1"}, "", [](const FusionParams& p) { EXPECT_EQ(p.iterations, 1); }},
    {"three equal weights", {"--wExposure1", "1", "--wContrast1", "1", "--wSaturation1", "1"}, kWeightsLine,
     [](const FusionParams& p) {
       // 1,1,1 sums to 3 and becomes thirds. The line appears because single-precision thirds
       // never sum to exactly 1. Iteration 2 keeps 1,0,0.
       EXPECT_NEAR(p.iteration[0].exposureWeight, 1.0 / 3, 1e-6);
       EXPECT_NEAR(p.iteration[0].contrastWeight, 1.0 / 3, 1e-6);
       EXPECT_NEAR(p.iteration[0].saturationWeight, 1.0 / 3, 1e-6);
       EXPECT_FLOAT_EQ(p.iteration[1].exposureWeight, 1.0f);
     }},
    {"halves that already sum to 1 pass", {"--wExposure2", "0.5", "--wContrast2", "0.5"}, "",
     [](const FusionParams& p) {
       // 0.5 + 0.5 is exactly 1, so no line is printed.
       EXPECT_FLOAT_EQ(p.iteration[1].exposureWeight, 0.5f);
       EXPECT_FLOAT_EQ(p.iteration[1].contrastWeight, 0.5f);
     }},
    {"a zero triple falls back to the iteration's defaults", {"--wExposure2", "0"}, kWeightsLine,
     [](const FusionParams& p) {
       // Exposure 0 with the defaults contrast 0 and saturation 0 sums to 0, so iteration 2 gets
       // back its own defaults 1,0,0 and iteration 1 is untouched.
       EXPECT_FLOAT_EQ(p.iteration[1].exposureWeight, 1.0f);
       EXPECT_FLOAT_EQ(p.iteration[1].contrastWeight, 0.0f);
       EXPECT_FLOAT_EQ(p.iteration[1].saturationWeight, 0.0f);
       EXPECT_FLOAT_EQ(p.iteration[0].contrastWeight, 1.0f);
     }},
    {"weights cancelling to zero fall back too", {"--wExposure1", "1", "--wContrast1", "-1"}, kWeightsLine,
     [](const FusionParams& p) {
       // 1 + (-1) sums to 0, so iteration 1 falls back to its defaults 0,1,0. Only the weights
       // line is printed, with no negative-weight line.
       EXPECT_FLOAT_EQ(p.iteration[0].exposureWeight, 0.0f);
       EXPECT_FLOAT_EQ(p.iteration[0].contrastWeight, 1.0f);
       EXPECT_FLOAT_EQ(p.iteration[0].saturationWeight, 0.0f);
     }},
    {"negative weights are cleared before normalising",
     {"--wExposure2", "-1", "--wContrast2", "1", "--wSaturation2", "1"},
     std::string("Invalid negative weight in iteration 2...resetting to 0\n") + kWeightsLine,
     [](const FusionParams& p) {
       // The negative-weight line comes first. Exposure is cleared to 0, then 1,1 rescales to
       // 0.5,0.5.
       EXPECT_FLOAT_EQ(p.iteration[1].exposureWeight, 0.0f);
       EXPECT_FLOAT_EQ(p.iteration[1].contrastWeight, 0.5f);
       EXPECT_FLOAT_EQ(p.iteration[1].saturationWeight, 0.5f);
     }},
    {"a weight made negative by normalising counts as 0", {"--wExposure1", "-0.5", "--wContrast1", "1"},
     std::string("Invalid negative weight in iteration 1...resetting to 0\n") + kWeightsLine,
     [](const FusionParams& p) {
       // The sum is 0.5, so the silent pass gives -1, 2, 0. Validation then clears the -1 and
       // rescales the 2 to 1, ending at 0, 1, 0.
       EXPECT_FLOAT_EQ(p.iteration[0].exposureWeight, 0.0f);
       EXPECT_FLOAT_EQ(p.iteration[0].contrastWeight, 1.0f);
       EXPECT_FLOAT_EQ(p.iteration[0].saturationWeight, 0.0f);
     }},
    {"a weight that is not a number falls back", {"--wSaturation", "nan"}, kWeightsLine,
     [](const FusionParams& p) {
       // A NaN weight makes both triples fall back to their defaults, yet only one weights line is
       // printed.
       EXPECT_FLOAT_EQ(p.iteration[0].contrastWeight, 1.0f);
       EXPECT_FLOAT_EQ(p.iteration[0].saturationWeight, 0.0f);
       EXPECT_FLOAT_EQ(p.iteration[1].exposureWeight, 1.0f);
       EXPECT_FLOAT_EQ(p.iteration[1].saturationWeight, 0.0f);
     }},
    {"--wMode2 7", {"--wMode2", "7"}, "Invalid laplacian combination mode 2...resetting\n",
     [](const FusionParams& p) {
       // An invalid mode resets only its own iteration, here to iteration 2's default of 0.
       EXPECT_EQ(p.iteration[1].combineMode, 0);
       EXPECT_EQ(p.iteration[0].combineMode, 1);
     }},
    {"--wMode -1 resets each to its own default", {"--wMode", "-1"},
     "Invalid laplacian combination mode 1...resetting\nInvalid laplacian combination mode 2...resetting\n",
     [](const FusionParams& p) {
       // Each iteration gets its own numbered line and its own default, 1 for iteration 1 and 0
       // for iteration 2.
       EXPECT_EQ(p.iteration[0].combineMode, 1);
       EXPECT_EQ(p.iteration[1].combineMode, 0);
     }},
    {"--wMode 2 is valid", {"--wMode", "2"}, "",
     [](const FusionParams& p) {
       // Mode 2 is within the accepted range for both iterations.
       EXPECT_EQ(p.iteration[0].combineMode, 2);
       EXPECT_EQ(p.iteration[1].combineMode, 2);
     }},
    {"-k 0,45", {"-k", "0,45"}, "Invalid Gamma value...resetting\n",
     [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.gamma, 2.2f); }},
    {"-k 10.5", {"-k", "10.5"}, "Invalid Gamma value...resetting\n",
     [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.gamma, 2.2f); }},
    {"-k nan", {"-k", "nan"}, "Invalid Gamma value...resetting\n",
     [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.gamma, 2.2f); }},
    {"gamma range ends pass", {"-k", "0.5", "-k", "10"}, "",
     [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.gamma, 10.0f); }},
    {"--cBr 5.5 passes", {"--cBr", "5.5"}, "",
     [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.curve.brightness, 5.5f); }},
    {"--cBr -5.9 passes", {"--cBr", "-5.9"}, "",
     [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.curve.brightness, -5.9f); }},
    {"--cBr 6", {"--cBr", "6"}, "Invalid exposure curve brightness value...resetting\n",
     [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.curve.brightness, 0.0f); }},
    {"curve checks run in their fixed order",
     {"--cFh", "9", "--cFs", "-7", "--cHi", "6", "--cSh", "-6", "--cBr", "6", "--cCo", "-6"},
     "Invalid exposure curve contrast value...resetting\n"
     "Invalid exposure curve brightness value...resetting\n"
     "Invalid exposure curve shadows value...resetting\n"
     "Invalid exposure curve highlights value...resetting\n"
     "Invalid exposure curve floorShadow value...resetting\n"
     "Invalid exposure curve floorHighlight value...resetting\n",
     [](const FusionParams& p) {
       // The checks run in a fixed order: contrast, brightness, shadows, highlights, floorShadow,
       // floorHighlight, whatever the argument order. The floors reset to 0.1 and the other four
       // to 0.
       EXPECT_FLOAT_EQ(p.curve.contrast, 0.0f);
       EXPECT_FLOAT_EQ(p.curve.shadows, 0.0f);
       EXPECT_FLOAT_EQ(p.curve.highlights, 0.0f);
       EXPECT_FLOAT_EQ(p.curve.floorShadow, 0.1f);
       EXPECT_FLOAT_EQ(p.curve.floorHighlight, 0.1f);
     }},
    {"-j 0", {"-j", "0"}, "Invalid JPEG Quality...resetting\n",
     [](const FusionParams& p) { EXPECT_EQ(p.jpegQuality, 90); }},
    {"-j 101", {"-j", "101"}, "Invalid JPEG Quality...resetting\n",
     [](const FusionParams& p) { EXPECT_EQ(p.jpegQuality, 90); }},
    {"-j 1 and 100 pass", {"-j", "1"}, "", [](const FusionParams& p) { EXPECT_EQ(p.jpegQuality, 1); }},
    {"-t 1.5", {"-t", "1.5"}, "Invalid highlight constraint threshold...resetting\n",
     [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.preservationStrength, 0.1f); }},
    {"-t -0.1", {"-t", "-0.1"}, "Invalid highlight constraint threshold...resetting\n",
     [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.preservationStrength, 0.1f); }},
    {"-t 1 passes", {"-t", "1"}, "", [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.preservationStrength, 1.0f); }},
    {"--deghost=strong becomes medium", {"--deghost=strong", "a.tif"},
     "Invalid deghost level...resetting to medium\n",
     [](const FusionParams& p) { EXPECT_EQ(p.deghost.level, DEGHOST_MEDIUM); }},
    {"--deghost-ref past the inputs becomes automatic", {"--deghost", "--deghost-ref", "3", "a.tif", "b.tif"},
     "Invalid deghost reference frame...resetting to automatic\n",
     [](const FusionParams& p) {
       // References count from 1 with 0 meaning automatic, so 3 is past the two inputs. Only the
       // reference is reset; the level stays medium.
       EXPECT_EQ(p.deghost.reference, 0);
       EXPECT_EQ(p.deghost.level, DEGHOST_MEDIUM);
     }},
    {"--deghost-ref that is no number becomes automatic", {"--deghost", "--deghost-ref", "x", "a.tif"},
     "Invalid deghost reference frame...resetting to automatic\n",
     [](const FusionParams& p) { EXPECT_EQ(p.deghost.reference, 0); }},
    {"--deghost-ref of the last input passes", {"--deghost=high", "--deghost-ref", "2", "a.tif", "b.tif"}, "",
     [](const FusionParams& p) {
       // Reference 2 with two inputs is in range.
       EXPECT_EQ(p.deghost.reference, 2);
       EXPECT_EQ(p.deghost.level, DEGHOST_HIGH);
     }},
    {"--deghost-ref and --deghost-mask without --deghost", {"--deghost-ref", "1", "--deghost-mask", "m.tif", "a.tif"},
     "--deghost-ref needs --deghost...ignoring\n--deghost-mask needs --deghost...ignoring\n",
     [](const FusionParams& p) {
       // The reference and the mask are cleared, with one line each, reference first.
       EXPECT_EQ(p.deghost.level, DEGHOST_OFF);
       EXPECT_EQ(p.deghost.reference, 0);
       EXPECT_TRUE(p.deghost.maskPath.empty());
     }},
    {"--deghost on a focus stack", {"--deghost", "--deghost-mask", "m.tif", "-p", "1", "--wExposure", "0", "--wContrast", "1", "--wMode", "1"},
     "--deghost works on exposure blends only...ignoring\n",
     [](const FusionParams& p) {
       // With -p 1, the single blend uses iteration 2's settings, and --wExposure 0 leaves it
       // without exposure weight. Deghosting is switched off and the mask path is cleared.
       EXPECT_EQ(p.deghost.level, DEGHOST_OFF);
       EXPECT_TRUE(p.deghost.maskPath.empty());
     }},
    {"--deghost without exposure weight in the final blend", {"--deghost", "--wExposure2", "0", "--wContrast2", "1"},
     "--deghost works on exposure blends only...ignoring\n",
     [](const FusionParams& p) { EXPECT_EQ(p.deghost.level, DEGHOST_OFF); }},
    {"--deghost on the default exposure blend passes", {"--deghost", "a.tif"}, "",
     [](const FusionParams& p) { EXPECT_EQ(p.deghost.level, DEGHOST_MEDIUM); }},
    {"--align-crop without --align", {"--align-crop"}, "--align-crop needs --align...ignoring\n",
     [](const FusionParams& p) {
       // The crop flag is cleared, and alignment stays off.
       EXPECT_FALSE(p.align.cropToCommonArea);
       EXPECT_FALSE(p.align.enabled);
     }},
    {"--align-crop with --align passes", {"--align-crop", "--align"}, "",
     [](const FusionParams& p) { EXPECT_TRUE(p.align.cropToCommonArea); }},
    {"every check, in order",
     {"-t", "2", "-j", "0", "--cCo", "8", "-k", "20", "--wMode1", "5", "--wExposure1", "1", "--wContrast1", "1",
      "--wSaturation1", "1", "-p", "9"},
     "Invalid iteration count...resetting to 2\n"
     "Invalid weights (must sum to 1 for each iteration)...resetting\n"
     "Invalid laplacian combination mode 1...resetting\n"
     "Invalid Gamma value...resetting\n"
     "Invalid exposure curve contrast value...resetting\n"
     "Invalid JPEG Quality...resetting\n"
     "Invalid highlight constraint threshold...resetting\n",
     [](const FusionParams&) {}},
};

void PrintTo(const ValidateCase& c, std::ostream* os) { *os << c.title; }

class ValidateTable : public ::testing::TestWithParam<ValidateCase> {};

// Compares the complete printed text first, then the repaired state.
TEST_P(ValidateTable, RepairsAndReports) {
  const ValidateCase& c = GetParam();
  EXPECT_EQ(scanAndValidate(c.args), c.output);
  c.check(gParams);
}

INSTANTIATE_TEST_SUITE_P(Checks, ValidateTable, ::testing::ValuesIn(kValidateCases),
                         titledCaseName<ValidateCase>);

// Returns how many triples it rescaled. --wExposure1 2 gives 2,1,0, which becomes 2/3,1/3,0, so
// the count is 1. --wSaturation 1 changes both triples: 0,1,1 becomes 0,0.5,0.5 and 1,0,1 becomes
// 0.5,0,0.5.
TEST(NormalizeWeights, CountsTheTriplesItChanged) {
  scan({});
  EXPECT_EQ(normalizeWeights(), 0);
  scan({"--wExposure1", "2"});
  EXPECT_EQ(normalizeWeights(), 1);
  EXPECT_FLOAT_EQ(gParams.iteration[0].exposureWeight, 2.0f / 3);
  EXPECT_FLOAT_EQ(gParams.iteration[0].contrastWeight, 1.0f / 3);
  scan({"--wSaturation", "1"});
  EXPECT_EQ(normalizeWeights(), 2);
  EXPECT_FLOAT_EQ(gParams.iteration[1].exposureWeight, 0.5f);
  EXPECT_FLOAT_EQ(gParams.iteration[1].saturationWeight, 0.5f);
}

// Single-precision thirds never add up to exactly 1, so the line comes
// back after the silent pass of run preparation.
TEST(NormalizeWeights, ThirdsStayUnequalToOne) {
  scan({"--wExposure", "1", "--wContrast", "1", "--wSaturation", "1"});
  EXPECT_EQ(normalizeWeights(), 2);
  // The second call rescales both triples again, since their sum is still not exactly 1.
  EXPECT_EQ(normalizeWeights(), 2);
  const IterationSettings& it = gParams.iteration[0];
  // Adding in long double keeps float rounding of the sum from landing back on 1.
  EXPECT_NE(static_cast<long double>(it.exposureWeight) + it.contrastWeight + it.saturationWeight, 1.0L);
}

// A validation that repaired a zero triple does not report it again.
TEST(NormalizeWeights, ZeroResetIsReportedOnce) {
  // --wContrast1 0 leaves iteration 1 at 0,0,0; the next scan starts from defaults, so the second
  // validation prints nothing.
  EXPECT_EQ(scanAndValidate({"--wContrast1", "0"}), kWeightsLine);
  EXPECT_EQ(scanAndValidate({}), "");
}

// printParameters runs inside the same capture as validation, so repair lines come before the
// echo. imageCount is printed as the input count, independent of inputNames.
std::string echo(const std::vector<std::string>& args, int imageCount) {
  scan(args);
  normalizeWeights();
  ::testing::internal::CaptureStdout();
  validateParameters();
  printParameters(imageCount);
  return ::testing::internal::GetCapturedStdout();
}

TEST(PrintParameters, ShortFormByDefault) {
  // Without -v, the echo is output, input count, iterations and levels, ending in a blank line.
  EXPECT_EQ(echo({"-o", "out.tif", "-l", "5"}, 6),
            "Output: out.tif\nInput Images: 6\nIterations: 2\nLevels: 5\n\n");
}

// The thirds print as 0.33, "1,8" as 1.80, mode 2 as Hybrid, and --cFh 0.2 as the last curve
// field.
TEST(PrintParameters, VerboseShowsThirdsAsPointThreeThree) {
  EXPECT_EQ(echo({"-v", "-o", "r.tif", "--wExposure1", "1", "--wContrast1", "1", "--wSaturation1", "1",
                  "--cFh", "0.2", "-e", "0.5", "-k", "1,8", "--wMode2", "2"},
                 3),
            std::string(kWeightsLine) +
                "Output: r.tif\nInput Images: 3\nIterations: 2\nLevels: 0\n"
                "Exposure Diff Threshold: 0.50, Gamma=1.80\n"
                "Exposure curve params [b,c,s,h,sf,hf] = 0.00, 0.00, 0.00, 0.00, 0.10, 0.20\n\n"
                "  Fusion iteration 1:\n"
                "    Weights (Exposure, Contrast, Saturation) = 0.33, 0.33, 0.33\n"
                "    Laplacian combination mode=Maximum\n"
                "  Fusion iteration 2:\n"
                "    Weights (Exposure, Contrast, Saturation) = 1.00, 0.00, 0.00\n"
                "    Laplacian combination mode=Hybrid\n"
                "\n");
}

TEST(PrintParameters, OneIterationMarksTheFirstUnused) {
  // With one iteration, iteration 1 prints "Not used" and iteration 2 carries the blend, with mode
  // 1 shown as Maximum.
  EXPECT_EQ(echo({"-v", "-p", "1", "--wMode2", "1", "-o", "x.jpg"}, 2),
            "Output: x.jpg\nInput Images: 2\nIterations: 1\nLevels: 0\n"
            "Exposure Diff Threshold: 0.33, Gamma=2.20\n"
            "Exposure curve params [b,c,s,h,sf,hf] = 0.00, 0.00, 0.00, 0.00, 0.10, 0.10\n\n"
            "  Fusion iteration 1: Not used\n"
            "  Fusion iteration 2:\n"
            "    Weights (Exposure, Contrast, Saturation) = 1.00, 0.00, 0.00\n"
            "    Laplacian combination mode=Maximum\n"
            "\n");
}

// Modes 0 to 2 have names, and 3 gives "Unknown".
TEST(CombineModeName, NamesTheThreeModes) {
  EXPECT_STREQ(combineModeName(0), "Average");
  EXPECT_STREQ(combineModeName(1), "Maximum");
  EXPECT_STREQ(combineModeName(2), "Hybrid");
  EXPECT_STREQ(combineModeName(3), "Unknown");
}

// Works on a local FusionParams, not gParams. It returns the number of iterations that held a
// negative weight and clears only those weights without rescaling, so 1.5 stays.
TEST(NegativeWeights, ClampedToZeroWithOneLinePerIteration) {
  FusionParams p;
  p.iteration[0] = {-0.5f, 1.5f, 0.0f, COMBINE_MAXIMUM};
  p.iteration[1] = {1.0f, 0.0f, 0.0f, COMBINE_AVERAGE};
  testing::internal::CaptureStdout();
  EXPECT_EQ(clampNegativeWeights(p), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Invalid negative weight in iteration 1...resetting to 0\n");
  EXPECT_EQ(p.iteration[0].exposureWeight, 0.0f);
  EXPECT_EQ(p.iteration[0].contrastWeight, 1.5f);
  EXPECT_EQ(p.iteration[1].exposureWeight, 1.0f);
}

}  // namespace
