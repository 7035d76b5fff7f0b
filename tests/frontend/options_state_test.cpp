// The options dialog's control values: presets, the weight columns, value
// texts, reset buttons and the transfers to and from a configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "frontend/options_dialog/fusion_presets.h"
#include "frontend/options_dialog/option_resets.h"
#include "frontend/options_dialog/option_texts.h"
#include "frontend/options_dialog/options_state.h"
#include "frontend/config/orvane_config.h"
#include "frontend/config/orvane_settings.h"
#include "tests/frontend/config_fixtures.h"
#include "tests/frontend/hook_capture.h"
#include "tests/support/test_support.h"

namespace {

// Points the user's configuration folder at a test folder while it lives.
class ScopedConfigHome {
 public:
  // The constructor remembers whether the variable existed, as well as its value, so that the
  // destructor can tell an unset variable from an empty one.
  explicit ScopedConfigHome(const std::string& path) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) old_ = old, hadOld_ = true;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  // This restores the earlier value, or removes the variable if there was none, so later tests see
  // the environment they started with.
  ~ScopedConfigHome() {
    if (hadOld_) setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

// One row per preset: what applyPreset must put into the state, and the three flags that
// presetRules must return for it.
struct PresetRow {
  int preset;
  int iterations;
  std::array<const char*, 6> weights;  // exposure 1, 2, contrast 1, 2, saturation 1, 2
  std::array<int, 2> combine;
  bool curveEnabled, focusEnabled, weightsEditable;
};

// Exposure and Focus fix one iteration, while Custom and Auto use two. Only Custom lets the user
// edit the weights. Focus alone turns off the curve frame, and only Focus and Auto turn on the
// focus frame.
const PresetRow kPresetRows[] = {
    {PRESET_EXPOSURE, 1, {"0", "1", "1", "0", "0", "0"}, {1, 0}, true, false, false},
    {PRESET_FOCUS, 1, {"0", "0", "1", "1", "0", "0"}, {1, 1}, false, true, false},
    {PRESET_CUSTOM, 2, {"0", "1", "1", "0", "0", "0"}, {1, 0}, true, false, true},
    {PRESET_AUTO, 2, {"0", "1", "1", "0", "0", "0"}, {1, 0}, true, true, false},
};

class PresetRows : public ::testing::TestWithParam<PresetRow> {};

TEST_P(PresetRows, ChoosingAPresetSetsItsRow) {
  const PresetRow& row = GetParam();
  OptionsState s;
  // The starting texts, combine modes and iteration count all differ from every row's values, so
  // each check proves that applyPreset wrote that field.
  s.weightTexts = {"7", "7", "7", "7", "7", "7"};
  s.combineModes = {0, 1};
  s.iterationCount = row.iterations == 1 ? 2 : 1;
  applyPreset(s, row.preset);
  EXPECT_EQ(s.fusionPreset, row.preset);
  EXPECT_EQ(s.iterationCount, row.iterations);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s.weightTexts[i], row.weights[i]) << i;
  EXPECT_EQ(s.combineModes, row.combine);
  const PresetRules rules = presetRules(row.preset);
  EXPECT_EQ(rules.curveFrameEnabled, row.curveEnabled);
  EXPECT_EQ(rules.focusFrameEnabled, row.focusEnabled);
  EXPECT_EQ(rules.weightsEditable, row.weightsEditable);

  // The preset's own weights reach the configuration.
  OrvaneConfig c;
  // The texts are turned into numbers: exposure 2 is "1" in every row but Focus, and contrast 1 is
  // "1" in all rows.
  configFromState(s, c);
  EXPECT_EQ(c.fusionPreset, row.preset);
  EXPECT_EQ(c.iterationCount, row.iterations);
  EXPECT_EQ(c.weightExposure2, row.preset == PRESET_FOCUS ? 0.0f : 1.0f);
  EXPECT_EQ(c.weightContrast1, 1.0f);
  EXPECT_EQ(c.weightCombineMode2, row.combine[1]);
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetRows, ::testing::ValuesIn(kPresetRows));

// One iteration shows only the second column, with no heading. Two iterations show both columns,
// the number heading, and "Two" over the second.
TEST(IterationColumns, OneIterationShowsTheSecondColumnOnly) {
  const IterationColumns one = iterationColumns(1);
  EXPECT_FALSE(one.firstColumnVisible);
  EXPECT_TRUE(one.secondColumnVisible);
  EXPECT_FALSE(one.numberHeadingVisible);
  EXPECT_EQ(one.secondColumnHead, "");
  const IterationColumns two = iterationColumns(2);
  EXPECT_TRUE(two.firstColumnVisible);
  EXPECT_TRUE(two.secondColumnVisible);
  EXPECT_TRUE(two.numberHeadingVisible);
  EXPECT_EQ(two.secondColumnHead, "Two");
}

// The texts come from the stored weights, exposure, contrast and saturation with iteration 1
// before iteration 2. The last argument of each setWeightParams call sets that column's combine
// mode, which gives {0, 1}.
TEST(StoredPreset, CustomKeepsTheStoredWeights) {
  OrvaneConfig c;
  c.fusionPreset = PRESET_CUSTOM;
  c.setWeightParams(1, 0.25f, 0.5f, 0.75f, 0);
  c.setWeightParams(2, 0.2f, 0.3f, 0.4f, 1);
  c.iterationCount = 1;
  const OptionsState s = stateFromConfig(c);
  EXPECT_EQ(s.weightTexts, (std::array<std::string, 6>{"0.25", "0.2", "0.5", "0.3", "0.75", "0.4"}));
  EXPECT_EQ(s.combineModes, (std::array<int, 2>{0, 1}));
  EXPECT_EQ(s.iterationCount, 1) << "the stored count, not the preset's";
  EXPECT_TRUE(presetRules(s.fusionPreset).weightsEditable);
}

// A fixed preset ignores the stored weights and shows its own row from the table above.
TEST(StoredPreset, FixedPresetsShowTheirOwnWeights) {
  OrvaneConfig c;
  c.fusionPreset = PRESET_FOCUS;
  c.setWeightParams(0, 0.25f, 0.5f, 0.75f, 0);
  const OptionsState s = stateFromConfig(c);
  EXPECT_EQ(s.weightTexts, (std::array<std::string, 6>{"0", "0", "1", "1", "0", "0"}));
  EXPECT_EQ(s.combineModes, (std::array<int, 2>{1, 1}));
}

// Depths 8 and 16 get their own options, and 0 or any other depth, such as 12, falls back to auto.
// Any stored iteration count other than 1, such as 5, is shown as 2.
TEST(StateFromConfig, BitDepthAndIterationOptions) {
  const std::pair<int, int> depths[] = {{8, BIT_DEPTH_8}, {16, BIT_DEPTH_16}, {0, BIT_DEPTH_AUTO},
                                        {12, BIT_DEPTH_AUTO}};
  for (auto [depth, option] : depths) {
    OrvaneConfig c;
    c.outputBitDepth = depth;
    EXPECT_EQ(stateFromConfig(c).bitDepth, option) << depth;
  }
  OrvaneConfig c;
  c.iterationCount = 1;
  EXPECT_EQ(stateFromConfig(c).iterationCount, 1);
  c.iterationCount = 5;
  EXPECT_EQ(stateFromConfig(c).iterationCount, 2);
}

TEST(StateFromConfig, DefaultsGiveTheDesignPositions) {
  const OptionsState s = stateFromConfig(OrvaneConfig());
  EXPECT_EQ(s.slider(OptionSlider::CurveFloorShadow), 1);
  EXPECT_EQ(s.slider(OptionSlider::Gamma), 22);
  EXPECT_EQ(s.slider(OptionSlider::ExposureDiffThreshold), 33);
  EXPECT_EQ(s.slider(OptionSlider::LevelsBias), 0);
  EXPECT_EQ(s.slider(OptionSlider::RawAberrationRed), 10000);
  EXPECT_EQ(s.slider(OptionSlider::JpegQuality), 90);
  EXPECT_EQ(s.fusionPreset, PRESET_AUTO);
}

// Every non-zero flag counts as checked, negative ones included. Only 0 leaves an image out of the
// preview.
TEST(StateFromConfig, AnyNonZeroUseFlagMeansUse) {
  OrvaneConfig c;
  for (int flag : {1, -1, 0, 2}) {
    ImageFile f;
    f.useInPreview = flag;
    c.imageFiles.push_back(f);
  }
  EXPECT_EQ(stateFromConfig(c).previewFiles, (std::vector<bool>{true, true, false, true}));
}

// Each of the five bad values is held to its control's bound and logs exactly one line. A NaN
// gamma ends up at slider 10.
TEST(StateFromConfig, OutOfRangeValuesAreClampedWithOneLogLineEach) {
  DebugLogCapture log;
  OrvaneConfig c;
  c.jpegQuality = 150;
  c.curveBrightness = -9;
  c.rawCARed = 1e30f;
  c.compression = 7;
  c.gamma = std::numeric_limits<float>::quiet_NaN();
  const OptionsState s = stateFromConfig(c);
  EXPECT_EQ(s.slider(OptionSlider::JpegQuality), 100);
  EXPECT_EQ(s.slider(OptionSlider::CurveBrightness), -50);
  EXPECT_EQ(s.slider(OptionSlider::RawAberrationRed), 10020);
  EXPECT_EQ(s.compression, 2);
  EXPECT_EQ(s.slider(OptionSlider::Gamma), 10);
  // Everything after the bad values is still transferred.
  EXPECT_EQ(s.slider(OptionSlider::ExposureDiffThreshold), 33);
  EXPECT_TRUE(s.rawHalfSizePreview);
  ASSERT_EQ(log.lines.size(), 5u);
  // The brightness of -9 is logged as slider value -90, in tenths. Its line comes first even
  // though jpegQuality was set first, so the log follows the transfer's own order.
  EXPECT_EQ(log.lines[0], "updateGUIFromModel: curveBrightness value -90 outside -50..50, using -50");
  EXPECT_EQ(log.countContaining("jpegQuality value 150 outside 1..100, using 100"), 1);
}

// The target starts with different curve values and its image unchecked, so an equal result proves
// that configFromState overwrote them. A default configuration logs nothing.
TEST(ConfigRoundTrip, DefaultsComeBackUnchanged) {
  DebugLogCapture log;
  OrvaneConfig original;
  ImageFile f;
  f.filename = "/img/a.tif";
  original.imageFiles.push_back(f);
  OrvaneConfig back = original;
  back.setCurveParams(3, 3, 3, 3, 3, 3);
  back.imageFiles[0].useInPreview = 0;
  configFromState(stateFromConfig(original), back);
  EXPECT_EQ(back.toString(), original.toString());
  EXPECT_EQ(back.gamma, original.gamma);
  EXPECT_EQ(back.exposureDiffThreshold, original.exposureDiffThreshold);
  EXPECT_TRUE(log.lines.empty());
}

TEST(ConfigRoundTrip, ValuesWithoutControlsPassThrough) {
  OrvaneConfig c;
  c.colorMode = 3;
  c.previewScale = 0.5f;
  c.previewConstrainWidth = 640;
  c.reconstructHighlights = 1;
  c.outputFileNameChoice = 1;
  c.launchOutputWhenComplete = 1;
  c.imageName = "/out/x.tif";
  c.nrRadius = 5;
  configFromState(stateFromConfig(OrvaneConfig()), c);
  EXPECT_EQ(c.colorMode, 3);
  EXPECT_EQ(c.previewScale, 0.5f);
  EXPECT_EQ(c.previewConstrainWidth, 640);
  EXPECT_EQ(c.reconstructHighlights, 1);
  EXPECT_EQ(c.outputFileNameChoice, 1);
  EXPECT_EQ(c.launchOutputWhenComplete, 1);
  EXPECT_EQ(c.imageName, "/out/x.tif");
  EXPECT_EQ(c.nrRadius, 2) << "always written as 2";
}

// The configuration home is pointed at the temporary folder for the whole test. Every stored value
// is changed, saved, read back from disk, and then passed through the dialog's state.
TEST(ConfigRoundTrip, SettingsFileWithEveryGroupChanged) {
  testsupport::TempDir home;
  ScopedConfigHome configHome(home.path());
  OrvaneSettings written;
  changeEveryStoredValue(*written.config);
  ASSERT_TRUE(written.saveToDisk(home.file("all.tft")));
  OrvaneSettings loaded;
  ASSERT_TRUE(loaded.readFromDisk(home.file("all.tft")));

  // A fresh configuration receives the controls; the values the dialog
  // does not edit are carried over as the dialog finds them.
  OrvaneConfig back;
  // These two are copied by hand because configFromState leaves such values in the target as it
  // finds them, as the test above shows.
  back.outputFileNameChoice = loaded.config->outputFileNameChoice;
  back.launchOutputWhenComplete = loaded.config->launchOutputWhenComplete;
  configFromState(stateFromConfig(*loaded.config), back);

  // Everything comes back except what the sliders cannot hold: they move
  // in tenths (curve) and hundredths (bias), rounded to even, and the noise
  // radius has no control.
  OrvaneConfig expected = *loaded.config;
  expected.curveContrast = -2.2f;       // -22.5 tenths
  expected.curveFloorHighlight = 0.1f;  // 0.05f is a little above half a tenth
  expected.levelsWeight = 0.62f;        // bias 12.5 hundredths
  expected.nrRadius = 2;
  EXPECT_EQ(back.toString(), expected.toString());
  EXPECT_EQ(back.focusHighlightPreservationStrength, 45);
  EXPECT_EQ(back.configWindowState, 2);
  EXPECT_EQ(back.previewMode, 1);
}

// One case: a slider, its integer position, and the text shown beside it.
struct TextCase {
  OptionSlider slider;
  int value;
  const char* text;
};

// Curve values show in tenths, bias and threshold in hundredths, gamma in tenths, and aberration
// in ten-thousandths with four decimals. Pyramid levels get a sign and a word, with 0 shown as
// "Default". Quality, noise and the levels count show as plain integers.
const TextCase kTexts[] = {
    {OptionSlider::CurveFloorShadow, 1, "0.1"},      {OptionSlider::CurveBrightness, -25, "-2.5"},
    {OptionSlider::CurveContrast, 0, "0"},           {OptionSlider::LevelsBias, 0, "0"},
    {OptionSlider::LevelsBias, -50, "-0.5"},         {OptionSlider::LevelsBias, 250, "2.5"},
    {OptionSlider::PyramidLevels, 0, "Default"},     {OptionSlider::PyramidLevels, 1, "+1 (more)"},
    {OptionSlider::PyramidLevels, -10, "-10 (fewer)"}, {OptionSlider::Gamma, 22, "2.2"},
    {OptionSlider::ExposureDiffThreshold, 33, "0.33"}, {OptionSlider::RawAberrationRed, 10000, "1.0000"},
    {OptionSlider::RawAberrationBlue, 9985, "0.9985"}, {OptionSlider::JpegQuality, 90, "90"},
    {OptionSlider::RawNoiseThreshold, 1500, "1500"}, {OptionSlider::NrLumaLevels, 2, "2"},
};

class SliderTexts : public ::testing::TestWithParam<TextCase> {};
TEST_P(SliderTexts, Show) { EXPECT_EQ(sliderValueText(GetParam().slider, GetParam().value), GetParam().text); }
INSTANTIATE_TEST_SUITE_P(Sliders, SliderTexts, ::testing::ValuesIn(kTexts));

// Both arguments are in tenths. The first is shown as a minus and the second as a plus, joined by
// a comma. A zero part is left out, and "None" stands for both zero.
TEST(AutobracketText, JoinsTheTwoParts) {
  EXPECT_EQ(autobracketText(0, 0), "None");
  EXPECT_EQ(autobracketText(10, 20), "-1.0,+2.0");
  EXPECT_EQ(autobracketText(5, 0), "-0.5");
  EXPECT_EQ(autobracketText(0, 15), "+1.5");
}

TEST(SliderTable, RangesAndSteps) {
  const auto& noise = sliderInfo(OptionSlider::RawNoiseThreshold);
  EXPECT_EQ(noise.smallChange, 10);
  EXPECT_EQ(noise.maximum, 1500);
  EXPECT_EQ(sliderInfo(OptionSlider::LevelsBias).tickFrequency, 50);
  EXPECT_EQ(sliderInfo(OptionSlider::PyramidLevels).minimum, -10);
  EXPECT_EQ(sliderInfo(OptionSlider::RawAberrationRed).minimum, 9980);
  // Every slider, indexed from 0 up to kOptionSliderCount, must have a range that is not empty and
  // a large step no smaller than its small step.
  for (size_t i = 0; i < kOptionSliderCount; ++i) {
    const auto& sliderRow = sliderInfo(static_cast<OptionSlider>(i));
    EXPECT_LT(sliderRow.minimum, sliderRow.maximum) << sliderRow.name;
    EXPECT_GE(sliderRow.largeChange, sliderRow.smallChange) << sliderRow.name;
  }
}

// Starting from a state in which every value was changed, each reset must restore its own frame's
// defaults and leave every other frame's changed values in place.
TEST(ResetGroups, EachTouchesItsOwnFrameOnly) {
  OrvaneConfig changed;
  changeEveryStoredValue(changed);
  changed.gamma = 3.5f;
  const OptionsState before = stateFromConfig(changed);
  const OptionsState defaults = stateFromConfig(OrvaneConfig());

  OptionsState s = before;
  resetGroup(s, ResetGroup::Misc);
  EXPECT_EQ(s.slider(OptionSlider::Gamma), 22);
  EXPECT_FALSE(s.wrap360);
  EXPECT_FALSE(s.copyMetadata) << "another frame";
  EXPECT_TRUE(s.reduceHalos) << "on again, as in a fresh configuration";
  EXPECT_TRUE(s.assignNewBatchID) << "kept";
  EXPECT_EQ(s.colorSpace, 1) << "kept";
  EXPECT_EQ(s.slider(OptionSlider::JpegQuality), 55) << "another frame";

  s = before;
  resetGroup(s, ResetGroup::Output);
  EXPECT_EQ(s.bitDepth, BIT_DEPTH_AUTO);
  EXPECT_EQ(s.compression, 0);
  EXPECT_EQ(s.slider(OptionSlider::JpegQuality), 90);
  EXPECT_TRUE(s.copyMetadata);

  s = before;
  resetGroup(s, ResetGroup::Raw);
  EXPECT_EQ(s.slider(OptionSlider::RawAberrationRed), 10000);
  EXPECT_EQ(s.rawHighlightMode, 2);
  EXPECT_EQ(s.rawInterpolation, 3);
  EXPECT_TRUE(s.rawCameraWhiteBalance);
  EXPECT_TRUE(s.rawHalfSizePreview);
  EXPECT_FALSE(s.raw16Bit);

  s = before;
  resetGroup(s, ResetGroup::NoiseReduction);
  // All six noise sliders return to the positions of a fresh configuration.
  for (OptionSlider n : {OptionSlider::NrLumaThreshold, OptionSlider::NrLumaAmount, OptionSlider::NrLumaLevels,
                         OptionSlider::NrChromaThreshold, OptionSlider::NrChromaAmount,
                         OptionSlider::NrChromaLevels})
    EXPECT_EQ(s.slider(n), defaults.slider(n));
  EXPECT_FALSE(s.nrLumaEnable);
  EXPECT_EQ(s.slider(OptionSlider::NrLumaThreshold), 15);

  s = before;
  resetGroup(s, ResetGroup::FocusBlend);
  EXPECT_TRUE(s.focusBlendUpperLevels);
  EXPECT_EQ(s.slider(OptionSlider::FocusBlendLevels), 1);
  EXPECT_EQ(s.slider(OptionSlider::FocusPreservationStrength), 10);
  EXPECT_EQ(s.focusNRTiming, 0);

  s = before;
  resetGroup(s, ResetGroup::Curve);
  // Every slider in kCurveSliders, and only those, is compared with the defaults.
  for (OptionSlider c : kCurveSliders) EXPECT_EQ(s.slider(c), defaults.slider(c));

  s = before;
  resetGroup(s, ResetGroup::Levels);
  EXPECT_EQ(s.levels.whitePoint, 1.0f);
  EXPECT_EQ(s.levels.factor, 1.0f);
  EXPECT_EQ(s.slider(OptionSlider::LevelsBias), 0);
}

}  // namespace
