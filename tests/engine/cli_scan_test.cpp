// The option scan: every argument form the engine accepts, and what it
// leaves in the parameter record.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/command_line.h"
#include "engine/app/params.h"

#include "tests/engine/cli_test_helpers.h"

namespace {

using Names = std::vector<std::string>;

// title names the test instance, args are the words after the program name, and check inspects
// gParams after the scan.
struct ScanCase {
  const char* title;
  std::vector<std::string> args;
  std::function<void(const FusionParams&)> check;
};

// Lets googletest print a failing parameter as its title instead of as raw struct bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.title; }

// Every case is scanned from fresh defaults, as Scan.StartsFromTheDefaultsEachTime shows, so each
// check sees only the effect of its own args.
const ScanCase kScanCases[] = {
    {"defaults", {},
     [](const FusionParams& p) {
       // Iteration 1 defaults to contrast 1 with mode 1, and iteration 2 to exposure 1 with mode
       // 0. These match the defaults in the usage text.
       EXPECT_EQ(p.iterations, 2);
       EXPECT_FLOAT_EQ(p.iteration[0].contrastWeight, 1.0f);
       EXPECT_EQ(p.iteration[0].combineMode, 1);
       EXPECT_FLOAT_EQ(p.iteration[1].exposureWeight, 1.0f);
       EXPECT_EQ(p.iteration[1].combineMode, 0);
       // 5 is the value that the "--compression ... keeps LZW" case below treats as LZW.
       EXPECT_EQ(p.compression, 5);
       EXPECT_EQ(p.raw.dcrawPath, "");  // the built-in decoder
       EXPECT_FALSE(p.noise.atEnd);
       // The scan itself adds no input names.
       EXPECT_TRUE(p.inputNames.empty());
     }},
    {"-p 3 is kept for validation", {"-p", "3"}, [](const FusionParams& p) { EXPECT_EQ(p.iterations, 3); }},
    {"--wIterations", {"--wIterations", "1"}, [](const FusionParams& p) { EXPECT_EQ(p.iterations, 1); }},
    {"-k accepts a decimal comma", {"-k", "0,45"}, [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.gamma, 0.45f); }},
    {"-e", {"-e", "0.5"}, [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.exposureThreshold, 0.5f); }},
    {"-t", {"-t", "0,25"}, [](const FusionParams& p) { EXPECT_FLOAT_EQ(p.preservationStrength, 0.25f); }},
    {"-j -u -z", {"-j", "75", "-u", "3", "-z", "1"},
     [](const FusionParams& p) {
       // These three options store their integer values unchanged.
       EXPECT_EQ(p.jpegQuality, 75);
       EXPECT_EQ(p.exposureBlendLevels, 3);
       EXPECT_EQ(p.exposureWeightMode, 1);
     }},
    {"flags -c -C -f -w", {"-c", "-C", "-f", "-w"},
     [](const FusionParams& p) {
       // The four options take no value. -c stores colorspace 1.
       EXPECT_EQ(p.colorspace, 1);
       EXPECT_TRUE(p.printCurve);
       EXPECT_TRUE(p.keepFocusBlended);
       EXPECT_TRUE(p.wrap360);
     }},
    {"-verbose is -v", {"-verbose"}, [](const FusionParams& p) { EXPECT_EQ(p.diagnostics.verbosity, 1); }},
    {"-v counts", {"-v", "-v"}, [](const FusionParams& p) { EXPECT_EQ(p.diagnostics.verbosity, 2); }},
    {"-a 16", {"-a", "16"}, [](const FusionParams& p) { EXPECT_EQ(p.outputBits, 16); }},
    {"-a 12 leaves the depth automatic", {"-a", "16", "-a", "12"}, [](const FusionParams& p) { EXPECT_EQ(p.outputBits, 0); }},
    {"-l n", {"-l", "4"},
     [](const FusionParams& p) {
       // A count without a sign sets levels and zeroes the offset.
       EXPECT_EQ(p.levels, 4);
       EXPECT_EQ(p.levelsOffset, 0);
     }},
    {"-l -1 is an offset, not an option", {"-l", "-1"},
     [](const FusionParams& p) {
       // A signed value is taken as an offset with levels 0. The "-1" is consumed as the value of
       // -l, so it is neither an option nor an input.
       EXPECT_EQ(p.levels, 0);
       EXPECT_EQ(p.levelsOffset, -1);
       EXPECT_EQ(p.diagnostics.verbosity, 0);
       EXPECT_TRUE(p.inputNames.empty());
     }},
    {"-l +2 replaces an earlier count", {"-l", "4", "-l", "+2"},
     [](const FusionParams& p) {
       // "+2" is an offset, and it clears the earlier count of 4 to 0.
       EXPECT_EQ(p.levels, 0);
       EXPECT_EQ(p.levelsOffset, 2);
     }},
    {"-b 1 brackets both ways", {"-b", "1"},
     [](const FusionParams& p) {
       // Without a sign, -b sets both sides, +1 and -1.
       EXPECT_FLOAT_EQ(p.bracketPlus, 1.0f);
       EXPECT_FLOAT_EQ(p.bracketMinus, -1.0f);
     }},
    {"-b +1 only brightens", {"-b", "+1"},
     [](const FusionParams& p) {
       // A leading '+' sets only the plus side, and the minus side stays 0.
       EXPECT_FLOAT_EQ(p.bracketPlus, 1.0f);
       EXPECT_FLOAT_EQ(p.bracketMinus, 0.0f);
     }},
    {"-b -1,5 only darkens", {"-b", "-1,5"},
     [](const FusionParams& p) {
       // "-1,5" is read with its decimal comma as -1.5 and sets only the minus side.
       EXPECT_FLOAT_EQ(p.bracketPlus, 0.0f);
       EXPECT_FLOAT_EQ(p.bracketMinus, -1.5f);
     }},
    {"two -b combine", {"-b", "+1", "-b", "-2"},
     [](const FusionParams& p) {
       // Each signed -b sets its own side, so the two combine.
       EXPECT_FLOAT_EQ(p.bracketPlus, 1.0f);
       EXPECT_FLOAT_EQ(p.bracketMinus, -2.0f);
     }},
    {"-b 2 then -b +1 keeps the minus side", {"-b", "2", "-b", "+1"},
     [](const FusionParams& p) {
       // -b 2 sets +2 and -2, then -b +1 overwrites only the plus side, leaving -2.
       EXPECT_FLOAT_EQ(p.bracketPlus, 1.0f);
       EXPECT_FLOAT_EQ(p.bracketMinus, -2.0f);
     }},
    {"-d keeps files", {"-d"},
     [](const FusionParams& p) {
       // -d, -dt and -dm are separate options; each sets its own flag and leaves the other two
       // off.
       EXPECT_TRUE(p.diagnostics.debugFiles);
       EXPECT_FALSE(p.diagnostics.showTimes);
       EXPECT_FALSE(p.diagnostics.traceMemory);
     }},
    {"-dt shows times", {"-dt"},
     [](const FusionParams& p) {
       EXPECT_FALSE(p.diagnostics.debugFiles);
       EXPECT_TRUE(p.diagnostics.showTimes);
       EXPECT_FALSE(p.diagnostics.traceMemory);
     }},
    {"-dm traces memory", {"-dm"},
     [](const FusionParams& p) {
       EXPECT_FALSE(p.diagnostics.debugFiles);
       EXPECT_FALSE(p.diagnostics.showTimes);
       EXPECT_TRUE(p.diagnostics.traceMemory);
     }},
    {"-nl takes the magnitude and means noise at the end", {"-nl", "-3"},
     [](const FusionParams& p) {
       // The stored threshold is the magnitude, 3 for "-3". -nl alone chooses denoising at the end
       // and does not change colorspace.
       EXPECT_FLOAT_EQ(p.noise.lumaThreshold, 3.0f);
       EXPECT_TRUE(p.noise.atEnd);
       EXPECT_FALSE(p.noise.duringFusion);
       EXPECT_EQ(p.colorspace, 0);
     }},
    {"-n values use the plain decimal reader", {"-nc", "2,5", "-nL", "1.5", "-nC", "-0.25"},
     [](const FusionParams& p) {
       // "2,5" gives 2 here, while -k reads a comma as a decimal point. The value of -nC, "-0.25",
       // is stored as its magnitude 0.25.
       EXPECT_FLOAT_EQ(p.noise.colorThreshold, 2.0f);
       EXPECT_FLOAT_EQ(p.noise.lumaFactor, 1.5f);
       EXPECT_FLOAT_EQ(p.noise.colorFactor, 0.25f);
     }},
    {"-nv -nw -nr", {"-nv", "4", "-nw", "5", "-nr", "3"},
     [](const FusionParams& p) {
       // These three options store plain integers.
       EXPECT_EQ(p.noise.lumaLevels, 4);
       EXPECT_EQ(p.noise.colorLevels, 5);
       EXPECT_EQ(p.noise.radius, 3);
     }},
    {"-nf denoises during fusion only, in YCC", {"-nl", "2", "-nf"},
     [](const FusionParams& p) {
       // -nf after -nl switches from denoising at the end to denoising during fusion and sets
       // colorspace to 1.
       EXPECT_TRUE(p.noise.duringFusion);
       EXPECT_FALSE(p.noise.atEnd);
       EXPECT_EQ(p.colorspace, 1);
     }},
    {"-nb denoises both, in YCC", {"-nb"},
     [](const FusionParams& p) {
       // -nb turns on both denoising stages and sets colorspace to 1.
       EXPECT_TRUE(p.noise.duringFusion);
       EXPECT_TRUE(p.noise.atEnd);
       EXPECT_EQ(p.colorspace, 1);
     }},
    {"-o takes the next argument whatever it is", {"-o", "-v"},
     [](const FusionParams& p) {
       // "-v" is consumed as the file name, so verbosity stays 0.
       EXPECT_EQ(p.outputName, "-v");
       EXPECT_EQ(p.diagnostics.verbosity, 0);
     }},
    {"long text values are kept whole", {"-o", std::string(600, 'o') + ".tif", "-x", std::string(400, 'x'), "--raw", std::string(300, 'r')},
     [](const FusionParams& p) {
       // 600 + ".tif" is 604 characters; all three values are stored at full length.
       EXPECT_EQ(p.outputName.size(), 604u);
       EXPECT_EQ(p.raw.dcrawPath.size(), 400u);
       EXPECT_EQ(p.raw.options.size(), 300u);
     }},
    {"inputs in order between options", {"a.tif", "-v", "/abs/b.jpg", "c.tif"},
     [](const FusionParams& p) { EXPECT_EQ(p.inputNames, (Names{"a.tif", "/abs/b.jpg", "c.tif"})); }},
    {"--wExposure1 sets iteration 1 only", {"--wExposure1", "0.5"},
     [](const FusionParams& p) {
       // A trailing 1 or 2 sets one iteration only; iteration 2 keeps its default exposure of 1.
       EXPECT_FLOAT_EQ(p.iteration[0].exposureWeight, 0.5f);
       EXPECT_FLOAT_EQ(p.iteration[1].exposureWeight, 1.0f);
     }},
    {"--wExposure sets both", {"--wExposure", "0,25"},
     [](const FusionParams& p) {
       // Without a digit, the option sets both iterations. "0,25" is read as 0.25.
       EXPECT_FLOAT_EQ(p.iteration[0].exposureWeight, 0.25f);
       EXPECT_FLOAT_EQ(p.iteration[1].exposureWeight, 0.25f);
     }},
    {"per-iteration contrast, saturation and modes",
     {"--wContrast2", "0.2", "--wSaturation1", "0.3", "--wSaturation2", "0.4", "--wMode1", "0", "--wMode2", "7"},
     [](const FusionParams& p) {
       // Iteration 1 contrast keeps its default of 1. --wMode2 7 is stored as given, since range
       // checks belong to validateParameters.
       EXPECT_FLOAT_EQ(p.iteration[0].contrastWeight, 1.0f);
       EXPECT_FLOAT_EQ(p.iteration[1].contrastWeight, 0.2f);
       EXPECT_FLOAT_EQ(p.iteration[0].saturationWeight, 0.3f);
       EXPECT_FLOAT_EQ(p.iteration[1].saturationWeight, 0.4f);
       EXPECT_EQ(p.iteration[0].combineMode, 0);
       EXPECT_EQ(p.iteration[1].combineMode, 7);
     }},
    {"--wContrast and --wSaturation set both", {"--wContrast", "0.6", "--wSaturation", "0.1"},
     [](const FusionParams& p) {
       EXPECT_FLOAT_EQ(p.iteration[0].contrastWeight, 0.6f);
       EXPECT_FLOAT_EQ(p.iteration[1].contrastWeight, 0.6f);
       EXPECT_FLOAT_EQ(p.iteration[0].saturationWeight, 0.1f);
       EXPECT_FLOAT_EQ(p.iteration[1].saturationWeight, 0.1f);
     }},
    {"curve options", {"--cBr", "5.5", "--cCo", "-1", "--cSh", "2", "--cHi", "3", "--cFs", "0,2", "--cFh", "0.3"},
     [](const FusionParams& p) {
       // Negative values and the comma form "0,2" are both accepted by the scan.
       EXPECT_FLOAT_EQ(p.curve.brightness, 5.5f);
       EXPECT_FLOAT_EQ(p.curve.contrast, -1.0f);
       EXPECT_FLOAT_EQ(p.curve.shadows, 2.0f);
       EXPECT_FLOAT_EQ(p.curve.highlights, 3.0f);
       EXPECT_FLOAT_EQ(p.curve.floorShadow, 0.2f);
       EXPECT_FLOAT_EQ(p.curve.floorHighlight, 0.3f);
     }},
    {"--compression deflate (lower case) keeps LZW", {"--compression", "deflate"},
     [](const FusionParams& p) { EXPECT_EQ(p.compression, 5); }},
    {"--compression DEFLATE", {"--compression", "DEFLATE"}, [](const FusionParams& p) { EXPECT_EQ(p.compression, 32946); }},
    {"--compression NONE", {"--compression", "NONE"}, [](const FusionParams& p) { EXPECT_EQ(p.compression, 1); }},
    {"--compression LZW after NONE", {"--compression", "NONE", "--compression", "LZW"},
     [](const FusionParams& p) { EXPECT_EQ(p.compression, 5); }},
    {"--gConstrain WxH", {"--gConstrain", "400x300"},
     [](const FusionParams& p) {
       // --gConstrain turns preview mode on with scale 0 and a 400 by 300 box.
       EXPECT_TRUE(p.previewMode);
       EXPECT_FLOAT_EQ(p.previewScale, 0.0f);
       EXPECT_EQ(p.previewBoxWidth, 400);
       EXPECT_EQ(p.previewBoxHeight, 300);
     }},
    {"--gConstrain without x", {"--gConstrain", "400"},
     [](const FusionParams& p) {
       // Without an 'x', the number is the width and the height stays 0.
       EXPECT_EQ(p.previewBoxWidth, 400);
       EXPECT_EQ(p.previewBoxHeight, 0);
     }},
    {"--gScale", {"--gScale", "0,5"},
     [](const FusionParams& p) {
       // --gScale turns preview mode on; "0,5" is read as 0.5.
       EXPECT_TRUE(p.previewMode);
       EXPECT_FLOAT_EQ(p.previewScale, 0.5f);
     }},
    {"levels options enable levels", {"--gLevelsBP", "0.1", "--gLevelsWP", "0.9", "--gLevelsWeight", "0.3", "--gLevelsFactor", "2"},
     [](const FusionParams& p) {
       // With these four options given, enabled becomes 1 alongside the four values.
       EXPECT_FLOAT_EQ(p.levelsSettings.blackPoint, 0.1f);
       EXPECT_FLOAT_EQ(p.levelsSettings.whitePoint, 0.9f);
       EXPECT_FLOAT_EQ(p.levelsSettings.weight, 0.3f);
       EXPECT_FLOAT_EQ(p.levelsSettings.factor, 2.0f);
       EXPECT_EQ(p.levelsSettings.enabled, 1);
     }},
    {"--info and --raw take text", {"--info", "a.nef", "--raw", "-q 3 -w"},
     [](const FusionParams& p) {
       // "-q 3 -w" is kept as one value, spaces included, and a.nef is not added to the inputs.
       EXPECT_EQ(p.infoFile, "a.nef");
       EXPECT_EQ(p.raw.options, "-q 3 -w");
       EXPECT_TRUE(p.inputNames.empty());
     }},
    {"-- ends the options", {"a.tif", "--", "-old.jpg", "--", "-v"},
     [](const FusionParams& p) {
       // After the first "--", every word is an input, including a second "--" and "-v". Verbosity
       // therefore stays 0.
       EXPECT_EQ(p.inputNames, (Names{"a.tif", "-old.jpg", "--", "-v"}));
       EXPECT_EQ(p.diagnostics.verbosity, 0);
     }},
    {"values that begin with '-' stay values", {"--cBr", "-1", "-b", "-1", "-o", "-old.jpg", "-x", "--"},
     [](const FusionParams& p) {
       // Each option consumes the next word as its value even if it begins with '-'. -b -1 sets
       // only the minus side, and -x takes "--" as its path instead of ending the options.
       EXPECT_FLOAT_EQ(p.curve.brightness, -1.0f);
       EXPECT_FLOAT_EQ(p.bracketMinus, -1.0f);
       EXPECT_FLOAT_EQ(p.bracketPlus, 0.0f);
       EXPECT_EQ(p.outputName, "-old.jpg");
       EXPECT_EQ(p.raw.dcrawPath, "--");
       EXPECT_TRUE(p.inputNames.empty());
     }},
    {"no alignment by default", {"a.tif"},
     [](const FusionParams& p) {
       // Without --align, both alignment flags stay false.
       EXPECT_FALSE(p.align.enabled);
       EXPECT_FALSE(p.align.cropToCommonArea);
     }},
    {"--align: similarity", {"--align", "a.tif"},
     [](const FusionParams& p) {
       // Bare --align takes no value, so a.tif stays an input; the model is similarity.
       EXPECT_TRUE(p.align.enabled);
       EXPECT_EQ(p.align.model, MotionModel::similarity);
       EXPECT_EQ(p.inputNames, (Names{"a.tif"}));
     }},
    {"--align=perspective", {"--align=perspective", "--align-crop"},
     [](const FusionParams& p) {
       // The '=' form selects the model, and --align-crop is a separate flag.
       EXPECT_TRUE(p.align.enabled);
       EXPECT_EQ(p.align.model, MotionModel::perspective);
       EXPECT_TRUE(p.align.cropToCommonArea);
     }},
    {"the last --align form counts", {"--align=perspective", "--align=similarity"},
     [](const FusionParams& p) { EXPECT_EQ(p.align.model, MotionModel::similarity); }},
    {"no ghost removal by default", {"a.tif"},
     [](const FusionParams& p) {
       // Without --deghost, the level is off, reference 0 and the mask path empty.
       EXPECT_EQ(p.deghost.level, DEGHOST_OFF);
       EXPECT_EQ(p.deghost.reference, 0);
       EXPECT_TRUE(p.deghost.maskPath.empty());
     }},
    {"--deghost alone is medium", {"--deghost", "a.tif"},
     [](const FusionParams& p) {
       // Bare --deghost consumes no value, so a.tif stays an input.
       EXPECT_EQ(p.deghost.level, DEGHOST_MEDIUM);
       EXPECT_EQ(p.inputNames, (Names{"a.tif"}));
     }},
    {"--deghost=low", {"--deghost=low"}, [](const FusionParams& p) { EXPECT_EQ(p.deghost.level, DEGHOST_LOW); }},
    {"--deghost=high", {"--deghost=high"}, [](const FusionParams& p) { EXPECT_EQ(p.deghost.level, DEGHOST_HIGH); }},
    {"an unknown level is kept for validation", {"--deghost=strong", "a.tif"},
     [](const FusionParams& p) {
       // An unknown level is stored as DEGHOST_INVALID and the scan still runs. An unknown
       // --align= value is refused as an unknown option instead.
       EXPECT_EQ(p.deghost.level, DEGHOST_INVALID);
       EXPECT_EQ(p.inputNames, (Names{"a.tif"}));
     }},
    {"--deghost-ref and --deghost-mask take values", {"--deghost-ref", "2", "--deghost-mask", "m.tif", "a.tif"},
     [](const FusionParams& p) {
       // In the next two cases, a reference that is no positive number, "two" or "0", is stored as
       // -1.
       EXPECT_EQ(p.deghost.reference, 2);
       EXPECT_EQ(p.deghost.maskPath, "m.tif");
       EXPECT_EQ(p.inputNames, (Names{"a.tif"}));
     }},
    {"a --deghost-ref that is no position is kept as invalid", {"--deghost-ref", "two"},
     [](const FusionParams& p) { EXPECT_EQ(p.deghost.reference, -1); }},
    {"--deghost-ref 0 is invalid too", {"--deghost-ref", "0"},
     [](const FusionParams& p) { EXPECT_EQ(p.deghost.reference, -1); }},
    {"-x sets the converter", {"-x", "/opt/dcraw/bin/dcraw"},
     [](const FusionParams& p) { EXPECT_EQ(p.raw.dcrawPath, "/opt/dcraw/bin/dcraw"); }},
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

// scanWords adds "orvane" as argv[0]. Every table case must scan to Run, and the check reads the
// global gParams that scanArguments fills.
TEST_P(ScanTable, FillsTheRecord) {
  const ScanCase& c = GetParam();
  ScanResult r = scanWords(c.args);
  EXPECT_EQ(r.outcome, ScanOutcome::Run);
  c.check(gParams);
}

// Instance names are the index, '_', and the title with each non-alphanumeric character turned
// into '_'. For example, case 1 becomes "1__p_3_is_kept_for_validation".
INSTANTIATE_TEST_SUITE_P(Options, ScanTable, ::testing::ValuesIn(kScanCases), titledCaseName<ScanCase>);

// The second scan must not keep any state from the first: verbosity, iterations, both bracket
// sides and the noise mode all return to defaults. The inputs are replaced, not appended.
TEST(Scan, StartsFromTheDefaultsEachTime) {
  scanWords({"-v", "-p", "1", "a.tif", "-b", "1", "-nl", "2"});
  ASSERT_EQ(gParams.diagnostics.verbosity, 1);
  scanWords({"b.tif"});
  EXPECT_EQ(gParams.diagnostics.verbosity, 0);
  EXPECT_EQ(gParams.iterations, 2);
  EXPECT_FLOAT_EQ(gParams.bracketPlus, 0.0f);
  EXPECT_FLOAT_EQ(gParams.bracketMinus, 0.0f);
  EXPECT_FALSE(gParams.noise.atEnd);
  EXPECT_EQ(gParams.inputNames, Names{"b.tif"});
}

// argv[0] is stored as given, path included; the -dt timing line prints this name.
TEST(Scan, RemembersTheProgramName) {
  const char* argv[] = {"./build/orvane", "a.tif"};
  scanArguments(2, argv);
  EXPECT_EQ(gParams.programName, "./build/orvane");
}

// Options before -h are applied, and the -p 5 and dangling -o after it are never read.
TEST(Scan, HelpAndVersionStopTheScan) {
  ScanResult r = scanWords({"-p", "1", "--wExposure1", "0.5", "-h", "-p", "5", "-o"});
  EXPECT_EQ(r.outcome, ScanOutcome::ShowUsage);
  EXPECT_EQ(gParams.iterations, 1);
  EXPECT_FLOAT_EQ(gParams.iteration[0].exposureWeight, 0.5f);

  // -V stops the scan the same way: only the -v before it counts.
  r = scanWords({"-v", "-V", "-v"});
  EXPECT_EQ(r.outcome, ScanOutcome::ShowVersion);
  EXPECT_EQ(gParams.diagnostics.verbosity, 1);
}

// An option that needs a value but stands last names itself in the result.
TEST(Scan, OptionWithoutItsArgument) {
  // Each of these options needs a value. Standing last, it gives MissingArgument with the option's
  // own name.
  for (const char* option : {"-o", "-p", "-b", "-l", "-x", "-nl", "--wMode1", "--info", "--compression"}) {
    SCOPED_TRACE(option);
    ScanResult r = scanWords({"a.tif", option});
    EXPECT_EQ(r.outcome, ScanOutcome::MissingArgument);
    EXPECT_EQ(r.option, option);
  }
  // Options without a value may stand last.
  for (const char* option : {"-v", "-d", "-dt", "-nf", "-nb"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(scanWords({"a.tif", option}).outcome, ScanOutcome::Run);
  }
}

// Only exact option names count: a file name that begins like an option
// ("-old.jpg" once became -o and its value the next photo) is refused
// before anything is read, and so is every other unknown text.
TEST(Scan, RefusesArgumentsThatAreNoOptionName) {
  // words is what is scanned; offending is the word the result must name.
  struct Refused {
    Names words;
    const char* offending;
  };
  // The cases cover option names with extra characters (-dmx, -vv, -pp), single-dash spellings of
  // long options, a value glued to --gScale, unknown or empty --align= values, "-" and "-9". "-9"
  // is refused here, while "-1" after -l is accepted as a value.
  const Refused cases[] = {
      {{"-old.jpg", "a.jpg", "b.jpg"}, "-old.jpg"}, {{"a.jpg", "-c.jpg"}, "-c.jpg"},
      {{"--no-info", "x.nef"}, "--no-info"},        {{"-dmx"}, "-dmx"},
      {{"-dq", "a.tif"}, "-dq"},                    {{"-nq", "a.tif"}, "-nq"},
      {{"-n", "a.tif"}, "-n"},                      {{"-q"}, "-q"},
      {{"-"}, "-"},                                 {{"-9"}, "-9"},
      {{"-wMode1", "1"}, "-wMode1"},                {{"--wExposure12", "0.7"}, "--wExposure12"},
      {{"--frobnicate"}, "--frobnicate"},           {{"-help"}, "-help"},
      {{"-Version"}, "-Version"},                   {{"-vv"}, "-vv"},
      {{"-o", "r.tif", "-pp", "1"}, "-pp"},         {{"--gScale0.5"}, "--gScale0.5"},
      {{"-info", "a.nef"}, "-info"},
      {{"--align=affine", "a.tif"}, "--align=affine"}, {{"--align="}, "--align="},
      {{"--aligncrop"}, "--aligncrop"},               {{"-align"}, "-align"},
  };
  // Each case must give UnknownOption and name the refused word.
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.offending);
    ScanResult r = scanWords(c.words);
    EXPECT_EQ(r.outcome, ScanOutcome::UnknownOption);
    EXPECT_EQ(r.option, c.offending);
  }
}

// Reads an optional sign and leading digits and stops at the first other character. Text without
// digits gives 0, and out-of-range values clamp to INT_MAX or INT_MIN.
TEST(ParseInteger, ReadsTheLeadingIntegerPart) {
  EXPECT_EQ(parseInteger("12abc"), 12);
  EXPECT_EQ(parseInteger("-7"), -7);
  EXPECT_EQ(parseInteger("+3"), 3);
  EXPECT_EQ(parseInteger("2.9"), 2);
  EXPECT_EQ(parseInteger("abc"), 0);
  EXPECT_EQ(parseInteger(""), 0);
  EXPECT_EQ(parseInteger("99999999999999"), INT_MAX);
  EXPECT_EQ(parseInteger("-99999999999999"), INT_MIN);
}

}  // namespace
