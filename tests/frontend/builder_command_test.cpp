// The engine command: option texts of a configuration, their argument
// vectors, and the complete command for a batch or a preview.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "frontend/config/engine_command.h"
#include "frontend/config/orvane_config.h"
#include "frontend/util/program_paths.h"
#include "tests/frontend/program_folder_fixture.h"
#include "tests/support/test_support.h"

namespace {

using Args = std::vector<std::string>;

// Runs every test with the program in a scratch folder that holds a raw
// converter, so the engine and converter paths are known.
class Builder : public ProgramFolderTest {};

// A fresh configuration is checked part by part. Only the misc, focus and raw builders give text,
// and the whole-line text and vector are compared against those parts, so every form must agree.
TEST_F(Builder, DefaultsGiveOnlyHaloFreeFocusOptionsAndTheRawPart) {
  OrvaneConfig c;
  // The halo-free blend and the focus stack (Auto blend is the fresh
  // preset) are on in a fresh configuration, off in the engine.
  EXPECT_EQ(c.getMiscCommand(), " --halo-free --focus-stack");
  EXPECT_EQ(c.getBracketingCommand(), "");
  EXPECT_EQ(c.getWeightCommand(), "");
  EXPECT_EQ(c.getCurveCommand(), "");
  EXPECT_EQ(c.getLevelsCommand(), "");
  EXPECT_EQ(c.getNRCommand(), "");
  EXPECT_EQ(c.getFocusBlendingCommand(), " -u 1 -t 0.1");
  // The converter options travel as one quoted argument that keeps its leading space. Passing true
  // adds -h for a preview, and dcraw() is the converter the fixture puts beside the program.
  EXPECT_EQ(c.getRawCommand(false), " --raw \" -H 2 -q 3 -w\" -x \"" + dcraw() + "\"");
  EXPECT_EQ(c.getRawCommand(true), " --raw \" -H 2 -q 3 -w -h\" -x \"" + dcraw() + "\"");
  // The text form keeps the spaces of the empty parts, hence the run of spaces between the misc
  // options and the focus options.
  EXPECT_EQ(c.getCommandLine(false),
            " --halo-free --focus-stack      " + c.getFocusBlendingCommand() + " " + c.getRawCommand(false));
  // The vector holds only real tokens: empty parts leave nothing, and the quoted raw options
  // become the single element " -H 2 -q 3 -w".
  EXPECT_EQ(c.getCommandLineEx(false).argv,
            (Args{"--halo-free", "--focus-stack", "-u", "1", "-t", "0.1", "--raw", " -H 2 -q 3 -w", "-x", dcraw()}));
}

// One configuration change and the option text it gives.
struct OptionCase {
  // Shown in the failure message and, made alphanumeric, used as the test's name.
  const char* name;
  // Applies the one setting under test to a configuration whose halo and focus-stack flags are
  // already off.
  std::function<void(OrvaneConfig&)> change;
  // The part builder whose whole text is compared, called through this member pointer.
  std::string (OrvaneConfig::*builder)() const;
  // Exact text, including any trailing space the builder leaves, as in " -f ".
  std::string text;
  // Tokens that must appear as one unbroken run in the vector of the whole line; an empty list
  // matches anywhere, so such rows check only their text.
  Args args;
};

// Deriving from Builder runs every case in the scratch program folder, so the raw part of the
// whole line holds a known converter path.
class Options : public Builder, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(Options, TextAndArguments) {
  const OptionCase& oc = GetParam();
  OrvaneConfig c;
  c.reduceHalos = false;  // on by default; it has a case of its own
  c.focusStack = false;   // the same
  // The change comes after these resets, so a row such as reduceHalos can turn a flag back on.
  oc.change(c);
  EXPECT_EQ((c.*oc.builder)(), oc.text);
  // The argument vector of the whole option part holds the same options.
  Args all = c.getCommandLineEx(false).argv;
  // Prefixing every token with the \x1f separator makes a match start at token boundaries, so
  // {"-l", "-3"} cannot match inside a longer token; only the last wanted token may be a prefix of
  // a longer one.
  std::string joined;
  for (const auto& a : all) joined += "\x1f" + a;
  std::string wanted;
  for (const auto& a : oc.args) wanted += "\x1f" + a;
  EXPECT_NE(joined.find(wanted), std::string::npos) << oc.name;
}

// One row per option. The "exposure preset" and "custom preset" rows end their runs with "--raw",
// so the noise options must be followed directly by the raw part in the vector.
const OptionCase kOptionCases[] = {
    {"threshold", [](OrvaneConfig& c) { c.exposureDiffThreshold = 0.34f; }, &OrvaneConfig::getMiscCommand,
     " -e 0.34", {"-e", "0.34"}},
    {"gamma", [](OrvaneConfig& c) { c.gamma = 3; }, &OrvaneConfig::getMiscCommand, " -k 3", {"-k", "3"}},
    {"wrap", [](OrvaneConfig& c) { c.wrap360 = true; }, &OrvaneConfig::getMiscCommand, " -w", {"-w"}},
    {"reduceHalos", [](OrvaneConfig& c) { c.reduceHalos = true; }, &OrvaneConfig::getMiscCommand,
     " --halo-free", {"--halo-free"}},
    {"focusStackFocusBlend", [](OrvaneConfig& c) { c.focusStack = true; c.fusionPreset = 1; },
     &OrvaneConfig::getMiscCommand, " --focus-stack", {"--focus-stack"}},
    {"focusStackAutoBlend", [](OrvaneConfig& c) { c.focusStack = true; c.fusionPreset = 3; },
     &OrvaneConfig::getMiscCommand, " --focus-stack", {"--focus-stack"}},
    {"focusStackExposureBlend", [](OrvaneConfig& c) { c.focusStack = true; c.fusionPreset = 0; },
     &OrvaneConfig::getMiscCommand, "", {}},
    {"focusStackCustom", [](OrvaneConfig& c) { c.focusStack = true; c.fusionPreset = 2; },
     &OrvaneConfig::getMiscCommand, "", {}},
    {"align", [](OrvaneConfig& c) { c.alignImages = 1; }, &OrvaneConfig::getMiscCommand, " --align",
     {"--align"}},
    {"alignPerspectiveCrop", [](OrvaneConfig& c) { c.alignImages = 2; c.alignCrop = true; },
     &OrvaneConfig::getMiscCommand, " --align=perspective --align-crop", {"--align=perspective", "--align-crop"}},
    {"deghostLow", [](OrvaneConfig& c) { c.deghostLevel = 1; }, &OrvaneConfig::getMiscCommand,
     " --deghost=low", {"--deghost=low"}},
    {"deghostMedium", [](OrvaneConfig& c) { c.deghostLevel = 2; }, &OrvaneConfig::getMiscCommand,
     " --deghost=medium", {"--deghost=medium"}},
    {"deghostHigh", [](OrvaneConfig& c) { c.deghostLevel = 3; }, &OrvaneConfig::getMiscCommand,
     " --deghost=high", {"--deghost=high"}},
    {"keep", [](OrvaneConfig& c) { c.keepFocusBlended = true; }, &OrvaneConfig::getMiscCommand, " -f ", {"-f"}},
    {"noMetadata", [](OrvaneConfig& c) { c.copyMetadata = false; }, &OrvaneConfig::getMiscCommand,
     " --no-metadata", {"--no-metadata"}},
    {"levelsDown", [](OrvaneConfig& c) { c.pyramidLevels = -3; }, &OrvaneConfig::getMiscCommand, " -l -3",
     {"-l", "-3"}},
    {"levelsUp", [](OrvaneConfig& c) { c.pyramidLevels = 1; }, &OrvaneConfig::getMiscCommand, " -l +1",
     {"-l", "+1"}},
    {"jpeg", [](OrvaneConfig& c) { c.jpegQuality = 75; }, &OrvaneConfig::getMiscCommand, " -j 75", {"-j", "75"}},
    {"deflate", [](OrvaneConfig& c) { c.compression = 1; }, &OrvaneConfig::getMiscCommand,
     " --compression DEFLATE", {"--compression", "DEFLATE"}},
    {"none", [](OrvaneConfig& c) { c.compression = 2; }, &OrvaneConfig::getMiscCommand, " --compression NONE",
     {"--compression", "NONE"}},
    {"depth", [](OrvaneConfig& c) { c.outputBitDepth = 16; }, &OrvaneConfig::getMiscCommand, " -a 16",
     {"-a", "16"}},
    {"ycc", [](OrvaneConfig& c) { c.colorSpace = 1; }, &OrvaneConfig::getMiscCommand, " -c ", {"-c"}},
    {"all misc", [](OrvaneConfig& c) {
       // All misc options at once fix their order: -e, -k, -w, -f, -l, -p, -j, --compression, -a,
       // -c. The double space after -f is the " -f " part's own trailing space, and iterationCount
       // 1 is what adds -p 1.
       c.exposureDiffThreshold = 0.5f; c.gamma = 1.8f; c.wrap360 = true; c.keepFocusBlended = true;
       c.pyramidLevels = -1; c.iterationCount = 1; c.jpegQuality = 80; c.compression = 2; c.outputBitDepth = 8;
       c.colorSpace = 1; },
     &OrvaneConfig::getMiscCommand, " -e 0.5 -k 1.8 -w -f  -l -1 -p 1 -j 80 --compression NONE -a 8 -c ",
     {"-e", "0.5", "-k", "1.8", "-w", "-f", "-l", "-1", "-p", "1", "-j", "80", "--compression", "NONE", "-a", "8", "-c"}},
    {"bracketing", [](OrvaneConfig& c) { c.bracketUp = 1.5f; c.bracketDown = 1; },
     &OrvaneConfig::getBracketingCommand, " -b +1.5 -b -1", {"-b", "+1.5", "-b", "-1"}},
    {"weights two iterations", [](OrvaneConfig& c) { c.setWeightParams(0, 0.2f, 0.5f, 0.3f, 2); },
     &OrvaneConfig::getWeightCommand,
     " --wExposure1 0.2 --wContrast1 0.5 --wSaturation1 0.3 --wMode1 2 --wExposure2 0.2 --wContrast2 0.5"
     " --wSaturation2 0.3 --wMode2 2",
     {"--wExposure1", "0.2", "--wContrast1", "0.5", "--wSaturation1", "0.3", "--wMode1", "2", "--wExposure2",
      "0.2", "--wContrast2", "0.5", "--wSaturation2", "0.3", "--wMode2", "2"}},
    {"one iteration", [](OrvaneConfig& c) {
       // With one iteration only the second-iteration weights are sent, unnumbered, and only those
       // off their defaults: exposure 0.5 against 1 and contrast 0.5 against 0, while
       // weightExposure1 0.7 is ignored.
       c.iterationCount = 1; c.weightExposure2 = 0.5f; c.weightContrast2 = 0.5f; c.weightExposure1 = 0.7f; },
     &OrvaneConfig::getWeightCommand, " --wExposure 0.5 --wContrast 0.5",
     {"--wExposure", "0.5", "--wContrast", "0.5"}},
    {"one iteration mode", [](OrvaneConfig& c) { c.iterationCount = 1; c.weightSaturation2 = 0.25f; c.weightCombineMode2 = 1; },
     &OrvaneConfig::getWeightCommand, " --wSaturation 0.25 --wMode 1", {"--wSaturation", "0.25", "--wMode", "1"}},
    {"curve", [](OrvaneConfig& c) { c.setCurveParams(1.5f, -2, 0.3f, 4, 0, 0.2f); },
     &OrvaneConfig::getCurveCommand, " --cBr 1.5 --cCo -2 --cSh 0.3 --cHi 4 --cFs 0 --cFh 0.2",
     {"--cBr", "1.5", "--cCo", "-2", "--cSh", "0.3", "--cHi", "4", "--cFs", "0", "--cFh", "0.2"}},
    {"levels", [](OrvaneConfig& c) { c.setLevelsParams(0.05f, 0.95f, 1.2f, 0.6f); },
     &OrvaneConfig::getLevelsCommand, " --gLevelsBP 0.05 --gLevelsWP 0.95 --gLevelsFactor 1.2 --gLevelsWeight 0.6",
     {"--gLevelsBP", "0.05", "--gLevelsWP", "0.95", "--gLevelsFactor", "1.2", "--gLevelsWeight", "0.6"}},
    {"luma noise", [](OrvaneConfig& c) { c.nrLumaEnable = 1; c.nrLumaReductionAmount = 60; },
     &OrvaneConfig::getNRCommand, " -nl 0.15 -nL 0.40 -nv 2 -nr 2 -nf",
     {"-nl", "0.15", "-nL", "0.40", "-nv", "2", "-nr", "2", "-nf"}},
    {"chroma noise after", [](OrvaneConfig& c) { c.nrChromaEnable = 1; c.focusNRTiming = 1; c.nrChromaThreshold = 100; },
     &OrvaneConfig::getNRCommand, " -nc 1.00 -nC 0.00 -nw 3 -nr 2",
     {"-nc", "1.00", "-nC", "0.00", "-nw", "3", "-nr", "2"}},
    {"both noise during and after", [](OrvaneConfig& c) {
       // Thresholds print as hundredths with two decimals (5 gives 0.05, chroma default 20 gives
       // 0.20), and -nL falls as the amount rises: 60 gives 0.40, default 100 gives 0.00. -nb
       // appears here with the Focus preset and timing 2, -nf in the Auto-preset luma row, and
       // neither with the Exposure or Custom preset.
       c.nrLumaEnable = 1; c.nrChromaEnable = 1; c.focusNRTiming = 2; c.fusionPreset = 1; c.nrLumaThreshold = 5; },
     &OrvaneConfig::getNRCommand, " -nl 0.05 -nL 0.00 -nv 2 -nc 0.20 -nC 0.00 -nw 3 -nr 2 -nb",
     {"-nl", "0.05", "-nL", "0.00", "-nv", "2", "-nc", "0.20", "-nC", "0.00", "-nw", "3", "-nr", "2", "-nb"}},
    {"exposure preset", [](OrvaneConfig& c) { c.fusionPreset = 0; c.nrLumaEnable = 1; },
     &OrvaneConfig::getNRCommand, " -nl 0.15 -nL 0.00 -nv 2 -nr 2",
     {"-nl", "0.15", "-nL", "0.00", "-nv", "2", "-nr", "2", "--raw"}},
    {"custom preset", [](OrvaneConfig& c) { c.fusionPreset = 2; c.nrChromaEnable = 1; c.focusNRTiming = 2; },
     &OrvaneConfig::getNRCommand, " -nc 0.20 -nC 0.00 -nw 3 -nr 2", {"-nw", "3", "-nr", "2", "--raw"}},
    {"focus without exposure blend", [](OrvaneConfig& c) { c.fusionPreset = 1; c.focusExposureBlendEnable = 0;
       // With the exposure blend off -u is dropped, and -t is the strength in hundredths without
       // trailing zeros: 0 gives 0, 33 gives 0.33, default 10 gives 0.1.
       c.focusHighlightPreservationStrength = 0; },
     &OrvaneConfig::getFocusBlendingCommand, " -t 0", {"-t", "0"}},
    {"focus levels", [](OrvaneConfig& c) { c.focusExposureBlendLevels = 4; c.focusHighlightPreservationStrength = 33; },
     &OrvaneConfig::getFocusBlendingCommand, " -u 4 -t 0.33", {"-u", "4", "-t", "0.33"}},
};

// Test parameter names may hold only letters, digits and underscores, so "all misc" becomes
// all_misc; the cast to unsigned char keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Cases, Options, ::testing::ValuesIn(kOptionCases),
                         [](const auto& info) {
                           std::string n;
                           for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// The Exposure preset (0) sends no focus part at all: neither its -u and -t options nor the -nf or
// -nb noise suffix, whatever the noise timing.
TEST_F(Builder, ExposurePresetSendsNoFocusOptionsEvenWithNoiseDuringFusion) {
  OrvaneConfig c;
  c.fusionPreset = 0;
  c.nrLumaEnable = 1;
  c.focusNRTiming = 0;
  EXPECT_EQ(c.getFocusBlendingCommand(), "");
  const std::string line = c.getCommandLine(false);
  EXPECT_EQ(line.find(" -u "), std::string::npos);
  EXPECT_EQ(line.find(" -t "), std::string::npos);
  EXPECT_EQ(line.find("-nf"), std::string::npos);
  EXPECT_EQ(line.find("-nb"), std::string::npos);
}

TEST_F(Builder, OneIterationSendsNoNumberedWeightOption) {
  OrvaneConfig c;
  c.iterationCount = 1;
  c.weightExposure2 = 0.5f;
  c.weightContrast2 = 0.5f;
  // Iteration 1 changes only the first-iteration weights, which a one-iteration run never sends,
  // so the weight text holds only the second-iteration values set above.
  c.setWeightParams(1, 0.9f, 0.1f, 0.4f, 0);
  const std::string w = c.getWeightCommand();
  EXPECT_EQ(w, " --wExposure 0.5 --wContrast 0.5");
  // The -p 1 that one iteration adds comes ahead of the halo-free and focus-stack options.
  EXPECT_EQ(c.getMiscCommand(), " -p 1 --halo-free --focus-stack");
}

// The misc, curve and levels builders skip a value when it equals its float default, not when it
// merely prints the same.
TEST_F(Builder, ConditionsCompareSinglePrecisionValues) {
  OrvaneConfig c;
  c.reduceHalos = false;
  c.focusStack = false;
  c.exposureDiffThreshold = static_cast<float>(0.33);  // the float nearest 0.33 is the default
  c.gamma = static_cast<float>(2.2);
  c.curveFloorShadow = static_cast<float>(0.1);
  c.levelsWeight = static_cast<float>(0.5);
  EXPECT_EQ(c.getMiscCommand(), "");
  EXPECT_EQ(c.getCurveCommand(), "");
  EXPECT_EQ(c.getLevelsCommand(), "");
  // std::nextafter gives the next float toward 1.0, one step above the default.
  c.exposureDiffThreshold = std::nextafter(0.33f, 1.0f);
  EXPECT_EQ(c.getMiscCommand(), " -e 0.33");  // differs, although it prints alike
}

// -C takes red then blue and appears once either differs from 1, printing the other as 1: red
// 1.0005 gives "-C 1.0005 1".
TEST_F(Builder, RawOptionText) {
  OrvaneConfig c;
  c.rawCARed = 1.0005f;
  EXPECT_EQ(c.getRawCommand(false), " --raw \" -C 1.0005 1 -H 2 -q 3 -w\" -x \"" + dcraw() + "\"");
  c.rawCARed = 1;
  c.rawCABlue = 0.9985f;
  c.rawNoiseThreshold = 100;
  c.rawHighlightRecovery = 5;
  c.rawInterpolationQuality = 0;
  c.rawCameraWhiteBalance = 0;
  c.raw16Bit = 1;
  // Non-default noise threshold, highlight recovery and quality each give their option, camera
  // white balance 0 drops -w, raw16Bit adds -4, and -h comes last for a preview.
  EXPECT_EQ(c.getRawCommandEx(true).argv, (Args{"--raw", " -C 1 0.9985 -n 100 -H 5 -q 0 -4 -h", "-x", dcraw()}));
  c.rawHalfSizePreview = 0;
  // With rawHalfSizePreview off, -h is gone even though the preview flag is true.
  EXPECT_EQ(c.getRawCommandEx(true).argv[1], " -C 1 0.9985 -n 100 -H 5 -q 0 -4");
}

TEST_F(Builder, BatchCommandAtDefaults) {
  OrvaneConfig c;
  // The batch line starts with the quoted engine path, then -o and the quoted output, then each
  // quoted input in the given order; the vector has the same tokens unquoted, so "b c.jpg" stays
  // one element.
  EngineCommand cmd = buildEngineCommandLine(c, {"/img/a.jpg", "/img/b c.jpg"}, false, false, "/img/a_b c.tif");
  EXPECT_EQ(cmd.text, "\"" + engine() + "\"  --halo-free --focus-stack       -u 1 -t 0.1  --raw \" -H 2 -q 3 -w\" -x \"" + dcraw() +
                          "\"  -o \"/img/a_b c.tif\" \"/img/a.jpg\" \"/img/b c.jpg\"");
  EXPECT_EQ(cmd.argv, (Args{engine(), "--halo-free", "--focus-stack", "-u", "1", "-t", "0.1", "--raw", " -H 2 -q 3 -w", "-x", dcraw(), "-o",
                            "/img/a_b c.tif", "/img/a.jpg", "/img/b c.jpg"}));
  // Building the command also stores the output name in the configuration.
  EXPECT_EQ(c.imageName, "/img/a_b c.tif");
}

TEST_F(Builder, VerboseAndEnginePath) {
  OrvaneConfig c;
  // After the names come the preview flag, verbose flag, output name, preview size and engine
  // path; the given path is used instead of the engine in the program folder.
  EngineCommand cmd = buildEngineCommandLine(c, {"/x.tif"}, false, true, "", {}, "/opt/o r/orvane");
  EXPECT_EQ(cmd.text.rfind("\"/opt/o r/orvane\" ", 0), 0u);
  // With an empty name and no preview, -v is the last option before the inputs; the two spaces
  // before it follow the quoted converter path.
  EXPECT_NE(cmd.text.find("\"  -v \"/x.tif\""), std::string::npos) << cmd.text;
  EXPECT_EQ(cmd.argv.front(), "/opt/o r/orvane");
  EXPECT_EQ(cmd.argv[cmd.argv.size() - 2], "-v");
}

TEST_F(Builder, ShortManualNamesSendNoOutputOption) {
  // Names shorter than two characters send no -o, a two-byte letter counting as one, yet the
  // configuration still takes the name in place of "old".
  for (const std::string name : {"", "x", "\xC3\xA9"}) {  // empty, one letter, one two-byte letter
    OrvaneConfig c;
    c.imageName = "old";
    EngineCommand cmd = buildEngineCommandLine(c, {"/a.tif"}, false, false, name);
    EXPECT_EQ(cmd.text.find(" -o "), std::string::npos) << name;
    EXPECT_EQ(std::count(cmd.argv.begin(), cmd.argv.end(), "-o"), 0);
    EXPECT_EQ(c.imageName, name);
  }
  OrvaneConfig c;
  // Two characters are enough for the -o option.
  EngineCommand cmd = buildEngineCommandLine(c, {"/a.tif"}, false, false, "ab");
  EXPECT_NE(cmd.text.find(" -o \"ab\" \"/a.tif\""), std::string::npos);
}

TEST_F(Builder, PreviewWithEmptyNameStillSendsOutputOption) {
  OrvaneConfig c;
  // A preview always sends -o, even with an empty name, after a --gConstrain option built from the
  // given width and height; the raw part gets -h.
  EngineCommand cmd = buildEngineCommandLine(c, {"/a.tif", "/b.tif"}, true, false, "", {412, 300});
  EXPECT_NE(cmd.text.find(" -H 2 -q 3 -w -h\""), std::string::npos);
  EXPECT_NE(cmd.text.find("\"  --gConstrain 412x300 -o \"\" \"/a.tif\" \"/b.tif\""), std::string::npos) << cmd.text;
  // The last six elements: the size option, the output option with its empty value, and the one
  // input after the other.
  Args tail(cmd.argv.end() - 6, cmd.argv.end());
  EXPECT_EQ(tail, (Args{"--gConstrain", "412x300", "-o", "", "/a.tif", "/b.tif"}));
  EXPECT_EQ(c.imageName, "");
}

TEST_F(Builder, NamesWithQuotesReachTheArgumentsIntact) {
  OrvaneConfig c;
  const std::string odd = "/img/say \"cheese\"; rm -rf ~ $(x).jpg";
  // Quotes, semicolons and shell characters in names reach the vector unchanged, each name as one
  // element, with the output name just before the last input.
  EngineCommand cmd = buildEngineCommandLine(c, {odd}, false, false, "/out/\"q\".tif");
  EXPECT_EQ(cmd.argv.back(), odd);
  EXPECT_EQ(cmd.argv[cmd.argv.size() - 2], "/out/\"q\".tif");
  // The text form ends with a space and the name between two quotes; the 3 counts those added
  // characters.
  EXPECT_EQ(cmd.text.substr(cmd.text.size() - odd.size() - 3), " \"" + odd + "\"");
}

// Points the program folder at a temporary folder and saves PATH, so each test can place a
// converter beside the program or on PATH; TearDown restores PATH and clears the folder override.
class RawConverterLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // getenv gives null when PATH is unset; it is then kept as an empty string.
    oldPath_ = path ? path : "";
    setProgramFolderOverride(program_.path());
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    setProgramFolderOverride("");
  }
  // program_ is the folder the override names; bin_ is a separate folder a test can add to PATH.
  testsupport::TempDir program_, bin_;
  std::string oldPath_;
};

// A converter file beside the program is found there, and the engine path comes from the same
// folder although no engine file was written.
TEST_F(RawConverterLocation, BesideTheProgramFirst) {
  testsupport::writeFile(program_.file("dcraw"), "");
  EXPECT_EQ(getDcrawLocation(), program_.file("dcraw"));
  EXPECT_EQ(getOrvaneLocation(), program_.file("orvane"));
}

TEST_F(RawConverterLocation, BesideTheProgramGoesIntoTheCommand) {
  testsupport::writeFile(program_.file("dcraw"), "");
  OrvaneConfig c;
  const EngineCommand cmd = c.getRawCommandEx(false);
  EXPECT_EQ(cmd.argv, (std::vector<std::string>{"--raw", " -H 2 -q 3 -w", "-x", program_.file("dcraw")}));
  EXPECT_EQ(cmd.text, " --raw \" -H 2 -q 3 -w\" -x \"" + program_.file("dcraw") + "\"");
}

// A converter found only on PATH is not used: the location stays empty and the raw part has no -x.
TEST_F(RawConverterLocation, ElseTheEnginesBuiltInDecoderEvenWithDcrawOnThePath) {
  testsupport::writeFile(bin_.file("dcraw"), "#!/bin/sh\n");
  // The file is executable and its folder is on PATH after one that does not exist, so the empty
  // result cannot be put down to an unrunnable file.
  chmod(bin_.file("dcraw").c_str(), 0755);
  setenv("PATH", ("/nonexistent:" + bin_.path()).c_str(), 1);
  EXPECT_EQ(getDcrawLocation(), "");
  OrvaneConfig c;
  // No -x: the engine decodes raw files itself.
  EXPECT_EQ(c.getRawCommandEx(false).argv, (std::vector<std::string>{"--raw", " -H 2 -q 3 -w"}));
  EXPECT_EQ(c.getRawCommandEx(true).text, " --raw \" -H 2 -q 3 -w -h\"");
  // A converter named by the caller is still passed on.
  EXPECT_EQ(c.getRawCommandEx(false, "/opt/dcraw").argv.back(), "/opt/dcraw");
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
  // Clearing the override makes the folder come from the running test program, which the build
  // places in the tests folder under ORVANE_BIN_DIR.
  setProgramFolderOverride("");
  const std::string folder = getProgramFolder();
  EXPECT_EQ(folder, std::string(ORVANE_BIN_DIR) + "/tests") << "test programs live in the tests build folder";
}

// A final blend by maximum, or one without exposure weight, is a focus
// stack: it has no exposures to take moving content from.
TEST_F(Builder, GhostRemovalOnlyForAnExposureBlend) {
  OrvaneConfig c;
  c.reduceHalos = false;
  c.focusStack = false;
  c.deghostLevel = 2;
  // Final combine mode 1 drops the option, though level 2 alone would give --deghost=medium.
  c.weightCombineMode2 = 1;
  EXPECT_EQ(c.getMiscCommand(), "");
  c.weightCombineMode2 = 0;
  // Back at mode 0, a final exposure weight of 0 also drops it.
  c.weightExposure2 = 0;
  EXPECT_EQ(c.getMiscCommand(), "");
  // Level 4 gives nothing even for an exposure blend; only levels 1 to 3 map to low, medium and
  // high.
  c.deghostLevel = 4;
  c.weightExposure2 = 1;
  EXPECT_EQ(c.getMiscCommand(), "");
}

TEST_F(Builder, CropWithoutAlignmentSendsNothing) {
  OrvaneConfig c;
  // --align-crop is sent only together with an alignment option, and alignImages is left at its
  // default here.
  c.alignCrop = true;
  c.reduceHalos = false;
  c.focusStack = false;
  EXPECT_EQ(c.getMiscCommand(), "");
}

}  // namespace
