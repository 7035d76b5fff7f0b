// The front end and the engine keep their defaults apart (the front end's
// configuration, the engine's parameter record). Here a configuration goes
// through the front end's command builder and then through the engine's
// own option scan and validation, and every engine parameter must equal
// the configuration's value for it; where the front end sends nothing, the
// engine's default must be the front end's default too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/command_line.h"
#include "engine/app/params.h"
#include "engine/app/validate.h"

#include "frontend/config/engine_command.h"
#include "frontend/options_dialog/fusion_presets.h"
#include "frontend/options_dialog/options_state.h"
#include "frontend/config/orvane_config.h"
#include "frontend/config/orvane_settings.h"
#include "frontend/util/program_paths.h"

#include "tests/frontend/config_fixtures.h"
#include "tests/frontend/program_folder_fixture.h"
#include "tests/support/test_support.h"

namespace {

const std::vector<std::string> kInputs = {"/photos/a.tif", "/photos/b.tif"};
const std::string kOutput = "/photos/result.tif";

bool isFocusPreset(int preset) { return preset == 1 || preset == 3; }

// What the engine made of a command: its parameters after the scan and
// validation, and the lines validation printed.
struct EngineView {
  ScanResult scan;
  FusionParams params;
  std::string validationLines;
};

EngineView engineViewOf(const EngineCommand& cmd) {
  std::vector<const char*> argv;
  for (const std::string& arg : cmd.argv) argv.push_back(arg.c_str());
  EngineView view;
  view.scan = scanArguments(static_cast<int>(argv.size()), argv.data());
  // The order of a run: the silent normalisation of run preparation, the
  // bracketing check, then the range checks.
  testing::internal::CaptureStdout();
  normalizeWeights();
  validateBracketing();
  validateParameters();
  view.validationLines = testing::internal::GetCapturedStdout();
  view.params = gParams;
  gParams = FusionParams{};
  return view;
}

// The triple the engine fuses with: the front end's weights divided by
// their sum.
void expectNormalisedWeights(const IterationSettings& engine, float exposure, float contrast,
                             float saturation, int mode, const char* which) {
  SCOPED_TRACE(which);
  const double sum = static_cast<double>(exposure) + contrast + saturation;
  ASSERT_GT(sum, 0.0);
  EXPECT_NEAR(engine.exposureWeight, exposure / sum, 1e-6);
  EXPECT_NEAR(engine.contrastWeight, contrast / sum, 1e-6);
  EXPECT_NEAR(engine.saturationWeight, saturation / sum, 1e-6);
  EXPECT_EQ(engine.combineMode, mode);
}

int engineCompression(int frontEndCompression) {
  switch (frontEndCompression) {
    case 1: return TIFF_COMPRESSION_DEFLATE_OLD;
    case 2: return TIFF_COMPRESSION_NONE;
    default: return TIFF_COMPRESSION_LZW;
  }
}

// Field by field: the engine's parameters against the configuration.
void expectEngineFollowsConfig(OrvaneConfig config, bool preview) {
  SCOPED_TRACE(preview ? "preview" : "batch");
  const OrvaneConfig frontEndDefaults;
  const EngineCommand cmd =
      buildEngineCommandLine(config, kInputs, preview, false, kOutput, {320, 240}, "/usr/bin/orvane");
  SCOPED_TRACE(cmd.text);
  const EngineView view = engineViewOf(cmd);
  ASSERT_EQ(view.scan.outcome, ScanOutcome::Run) << view.scan.option;
  EXPECT_EQ(view.validationLines, "");
  const FusionParams& p = view.params;
  const FusionParams engineDefaults;

  EXPECT_EQ(p.inputNames, kInputs);
  EXPECT_EQ(p.outputName, kOutput);
  EXPECT_EQ(p.diagnostics.verbosity, 0);
  EXPECT_EQ(p.previewMode, preview);
  if (preview) {
    EXPECT_EQ(p.previewBoxWidth, 320);
    EXPECT_EQ(p.previewBoxHeight, 240);
  }

  // Iterations and weights: with one iteration the engine fuses with its
  // second triple, which carries the front end's second column.
  EXPECT_EQ(p.iterations, config.iterationCount);
  if (config.iterationCount == 2)
    expectNormalisedWeights(p.iteration[0], config.weightExposure1, config.weightContrast1,
                            config.weightSaturation1, config.weightCombineMode1, "iteration 1");
  expectNormalisedWeights(p.iteration[1], config.weightExposure2, config.weightContrast2,
                          config.weightSaturation2, config.weightCombineMode2, "iteration 2");

  // Exposure curve, gamma, threshold, levels of the pyramid.
  EXPECT_FLOAT_EQ(p.curve.brightness, config.curveBrightness);
  EXPECT_FLOAT_EQ(p.curve.contrast, config.curveContrast);
  EXPECT_FLOAT_EQ(p.curve.shadows, config.curveShadows);
  EXPECT_FLOAT_EQ(p.curve.highlights, config.curveHighlights);
  EXPECT_FLOAT_EQ(p.curve.floorShadow, config.curveFloorShadow);
  EXPECT_FLOAT_EQ(p.curve.floorHighlight, config.curveFloorHighlight);
  EXPECT_FLOAT_EQ(p.gamma, config.gamma);
  EXPECT_FLOAT_EQ(p.exposureThreshold, config.exposureDiffThreshold);
  EXPECT_EQ(p.levels, 0);
  EXPECT_EQ(p.levelsOffset, config.pyramidLevels);
  EXPECT_EQ(p.wrap360, config.wrap360);
  EXPECT_EQ(p.keepFocusBlended, config.keepFocusBlended);
  EXPECT_EQ(p.align.enabled, config.alignImages != 0);
  EXPECT_EQ(p.align.model,
            config.alignImages == 2 ? MotionModel::perspective : MotionModel::similarity);
  EXPECT_EQ(p.align.cropToCommonArea, config.alignImages != 0 && config.alignCrop);
  EXPECT_EQ(p.copyMetadata, config.copyMetadata);
  EXPECT_EQ(p.haloFree, config.reduceHalos);
  // The focus stack: sent for the presets with a focus blend.
  EXPECT_EQ(p.focus.enabled, config.focusStack && (config.fusionPreset == PRESET_FOCUS ||
                                                   config.fusionPreset == PRESET_AUTO));
  EXPECT_TRUE(p.focus.depthMapPath.empty());
  // Ghost removal: sent for exposure blends only (a focus stack has no
  // exposures to take moving content from); the reference and the mask
  // file stay the engine's.
  const bool ghostsSent = config.deghostLevel >= 1 && config.deghostLevel <= 3 &&
                          config.weightCombineMode2 != 1 && config.weightExposure2 > 0;
  EXPECT_EQ(p.deghost.level, ghostsSent ? config.deghostLevel : static_cast<int>(DEGHOST_OFF));
  EXPECT_EQ(p.deghost.reference, 0);
  EXPECT_TRUE(p.deghost.maskPath.empty());

  // Final levels: applied exactly when the front end's differ from neutral.
  const bool levelsChanged = config.levelsBlackPoint != 0 || config.levelsWhitePoint != 1 ||
                             config.levelsFactor != 1 || config.levelsWeight != 0.5f;
  EXPECT_EQ(p.levelsSettings.enabled != 0, levelsChanged);
  EXPECT_FLOAT_EQ(p.levelsSettings.blackPoint, config.levelsBlackPoint);
  EXPECT_FLOAT_EQ(p.levelsSettings.whitePoint, config.levelsWhitePoint);
  EXPECT_FLOAT_EQ(p.levelsSettings.factor, config.levelsFactor);
  EXPECT_FLOAT_EQ(p.levelsSettings.weight, config.levelsWeight);

  // Noise reduction: amounts travel as the remaining fraction.
  const bool luma = config.nrLumaEnable != 0, chroma = config.nrChromaEnable != 0;
  EXPECT_FLOAT_EQ(p.noise.lumaThreshold, luma ? config.nrLumaThreshold / 100.0f : 0.0f);
  EXPECT_FLOAT_EQ(p.noise.colorThreshold, chroma ? config.nrChromaThreshold / 100.0f : 0.0f);
  if (luma) {
    EXPECT_FLOAT_EQ(p.noise.lumaFactor, (100 - config.nrLumaReductionAmount) / 100.0f);
    EXPECT_EQ(p.noise.lumaLevels, config.nrLumaLevels);
  }
  if (chroma) {
    EXPECT_FLOAT_EQ(p.noise.colorFactor, (100 - config.nrChromaReductionAmount) / 100.0f);
    EXPECT_EQ(p.noise.colorLevels, config.nrChromaLevels);
  }
  if (luma || chroma) EXPECT_EQ(p.noise.radius, config.nrRadius);
  else EXPECT_EQ(p.noise.radius, frontEndDefaults.nrRadius);
  const bool focus = isFocusPreset(config.fusionPreset);
  const bool duringFusion = (luma || chroma) && focus && config.focusNRTiming != 1;
  const bool atEnd = (luma || chroma) && (!focus || config.focusNRTiming != 0);
  EXPECT_EQ(p.noise.duringFusion, duringFusion);
  EXPECT_EQ(p.noise.atEnd, atEnd);
  EXPECT_EQ(p.colorspace, (config.colorSpace == 1 || duringFusion) ? 1 : 0);

  // Focus blending: sent for the focus presets only; otherwise the
  // engine's defaults are the front end's.
  const OrvaneConfig& focusSource = focus ? config : frontEndDefaults;
  EXPECT_FLOAT_EQ(p.preservationStrength,
                  focusSource.focusHighlightPreservationStrength / 100.0f);
  const bool exposureLevels = focus && config.focusExposureBlendEnable > 0;
  EXPECT_EQ(p.exposureBlendLevels, exposureLevels ? config.focusExposureBlendLevels : 0);

  // Bracketing: the darker copy's shift is negative in the engine.
  EXPECT_FLOAT_EQ(p.bracketPlus, config.bracketUp);
  EXPECT_FLOAT_EQ(p.bracketMinus, -config.bracketDown);

  // Output.
  EXPECT_EQ(p.outputBits, config.outputBitDepth);
  EXPECT_EQ(p.compression, engineCompression(config.compression));
  EXPECT_EQ(p.jpegQuality, config.jpegQuality);

  // Raw conversion: the converter and its options as one argument.
  EXPECT_EQ(p.raw.dcrawPath, getDcrawLocation());
  EXPECT_EQ(p.raw.options, config.getRawCommandEx(preview).argv.at(1));

  // Never sent by the front end: the engine's own defaults.
  EXPECT_EQ(p.exposureWeightMode, engineDefaults.exposureWeightMode);
  EXPECT_FALSE(p.printCurve);
  EXPECT_FALSE(p.diagnostics.debugFiles);
  EXPECT_FALSE(p.diagnostics.showTimes);
  EXPECT_FALSE(p.diagnostics.traceMemory);
}

class FrontEndEngineContract : public ProgramFolderTest {};

TEST_F(FrontEndEngineContract, DefaultConfiguration) {
  for (const bool preview : {false, true}) expectEngineFollowsConfig(OrvaneConfig(), preview);
}

TEST_F(FrontEndEngineContract, EveryPreset) {
  for (int preset = 0; preset <= 3; ++preset) {
    SCOPED_TRACE("preset " + std::to_string(preset));
    OrvaneConfig config;
    OptionsState state = stateFromConfig(config);
    applyPreset(state, preset);
    configFromState(state, config);
    config.fusionPreset = preset;
    for (const bool preview : {false, true}) expectEngineFollowsConfig(config, preview);
  }
}

TEST_F(FrontEndEngineContract, EveryGhostRemovalLevelWithEveryPreset) {
  for (int preset = 0; preset <= 3; ++preset)
    for (int level = 0; level <= 3; ++level) {
      SCOPED_TRACE("preset " + std::to_string(preset) + " deghost " + std::to_string(level));
      OrvaneConfig config;
      OptionsState state = stateFromConfig(config);
      applyPreset(state, preset);
      state.deghostLevel = level;
      configFromState(state, config);
      config.fusionPreset = preset;
      EXPECT_EQ(config.deghostLevel, level);
      for (const bool preview : {false, true}) expectEngineFollowsConfig(config, preview);
    }
}

TEST_F(FrontEndEngineContract, EveryNoiseTimingOfTheFocusPresets) {
  for (int preset : {1, 3})
    for (int timing = 0; timing <= 2; ++timing) {
      SCOPED_TRACE("preset " + std::to_string(preset) + " timing " + std::to_string(timing));
      OrvaneConfig config;
      OptionsState state = stateFromConfig(config);
      applyPreset(state, preset);
      configFromState(state, config);
      config.fusionPreset = preset;
      config.focusNRTiming = timing;
      config.setNRParams(1, 30, 60, 2, 1, 40, 70, 3, 2);
      expectEngineFollowsConfig(config, false);
    }
}

// The halo-free blend is on in a fresh configuration, while the engine's
// bare default keeps stored commands' results: the front end must send it.
TEST_F(FrontEndEngineContract, HaloFreeBlendOnInAFreshConfigurationOnlyWhenSent) {
  EXPECT_TRUE(OrvaneConfig().reduceHalos);
  EXPECT_FALSE(FusionParams().haloFree);
  OrvaneConfig off;
  off.reduceHalos = false;
  for (const bool preview : {false, true}) expectEngineFollowsConfig(off, preview);
}

// The focus stack is on in a fresh configuration for the Focus and Auto
// blend presets, while the engine's bare default keeps stored commands'
// results.
TEST_F(FrontEndEngineContract, FocusStackOnInAFreshConfigurationOnlyWhenSent) {
  EXPECT_TRUE(OrvaneConfig().focusStack);
  EXPECT_FALSE(FusionParams().focus.enabled);
  for (const int preset : {PRESET_EXPOSURE, PRESET_FOCUS, PRESET_CUSTOM, PRESET_AUTO})
    for (const bool on : {true, false}) {
      OrvaneConfig config;
      config.fusionPreset = preset;
      config.focusStack = on;
      expectEngineFollowsConfig(config, false);
    }
}

TEST_F(FrontEndEngineContract, WeightsThatDoNotSumToOneAreFusedNormalised) {
  OrvaneConfig config;
  config.fusionPreset = 2;
  config.setWeightParams(1, 0.5f, 1.0f, 0.5f, 1);
  config.setWeightParams(2, 2.0f, 1.0f, 1.0f, 0);
  expectEngineFollowsConfig(config, false);
}

TEST_F(FrontEndEngineContract, SettingsFileWithEveryGroupChanged) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string oldHome = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  for (int preset = 0; preset <= 3; ++preset) {
    SCOPED_TRACE("preset " + std::to_string(preset));
    OrvaneSettings written;
    changeEveryStoredValue(*written.config);
    written.config->fusionPreset = preset;
    // Changed weights that add up to 1: a triple that does not is
    // normalised by the engine with its weights line (the engine's own
    // tests cover that line); the values it fuses with are checked above.
    written.config->setWeightParams(1, 0.25f, 0.25f, 0.5f, 0);
    written.config->setWeightParams(2, 0.125f, 0.375f, 0.5f, 1);
    const std::string file = dir_.file("all" + std::to_string(preset) + ".tft");
    ASSERT_TRUE(written.saveToDisk(file));
    OrvaneSettings read;
    ASSERT_TRUE(read.readFromDisk(file));
    for (const bool preview : {false, true}) expectEngineFollowsConfig(*read.config, preview);
  }
  if (old) setenv("XDG_CONFIG_HOME", oldHome.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
