// Every command the front end builds must be accepted by the engine's
// option scan, which refuses any argument that is no exact option name:
// the real engine runs each built argument vector up to its first input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/config/engine_command.h"
#include "frontend/config/orvane_config.h"
#include "tests/frontend/program_folder_fixture.h"
#include "tests/support/test_support.h"

namespace {

// A configuration with every option group switched on that the preset
// and the timing of focus noise reduction allow.
OrvaneConfig everythingOn(int preset, int noiseTiming, int compression) {
  OrvaneConfig c;
  c.fusionPreset = preset;
  c.focusNRTiming = noiseTiming;
  c.compression = compression;
  c.bracketUp = 1.5f;
  c.bracketDown = 0.5f;
  c.outputBitDepth = 16;
  c.keepFocusBlended = true;
  c.pyramidLevels = -1;
  c.wrap360 = true;
  c.alignImages = 2;
  c.alignCrop = true;
  c.deghostLevel = 2;
  c.colorSpace = 1;
  c.focusExposureBlendLevels = 2;
  c.setLevelsParams(0.1f, 0.9f, 1.5f, 0.4f);
  c.setCurveParams(-1.0f, 0.5f, 1.0f, -1.0f, 0.2f, 0.3f);
  c.setWeightParams(0, 0.2f, 0.5f, 0.3f, 2);
  c.setNRParams(1, 30, 50, 2, 1, 40, 60, 3, 2);
  c.rawNoiseThreshold = 100;
  c.raw16Bit = 1;
  return c;
}

class EngineAcceptsCommands : public ProgramFolderTest {};

TEST_F(EngineAcceptsCommands, EveryPresetAndOptionGroup) {
  const std::string missing = dir_.file("no such photo.jpg");
  for (int preset = 0; preset <= 3; ++preset) {
    for (int timing = 0; timing <= 2; ++timing) {
      for (int compression = 0; compression <= 2; ++compression) {
        for (const bool preview : {false, true}) {
          for (const bool defaults : {false, true}) {
            SCOPED_TRACE("preset " + std::to_string(preset) + " timing " + std::to_string(timing) +
                         " compression " + std::to_string(compression) + (preview ? " preview" : "") +
                         (defaults ? " defaults" : ""));
            OrvaneConfig c = defaults ? OrvaneConfig() : everythingOn(preset, timing, compression);
            if (defaults) c.fusionPreset = preset;
            EngineCommand cmd = buildEngineCommandLine(c, {missing}, preview, true,
                                                       dir_.file("result.tif"), {320, 240}, ORVANE_BIN);
            const testsupport::RunResult r = testsupport::runProgram(cmd.argv, dir_.path());
            EXPECT_EQ(r.output.find("Unknown option"), std::string::npos) << cmd.text << "\n" << r.output;
            EXPECT_NE(r.output.find("Fatal Error: Cannot open input file " + missing), std::string::npos)
                << cmd.text << "\n" << r.output;
          }
        }
      }
    }
  }
}

}  // namespace
