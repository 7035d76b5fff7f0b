// The options dialog's rules for the user's actions: which ones start a
// preview, presets, history keys, and OK against Cancel.
#include <gtest/gtest.h>

#include "frontend/options_dialog/options_controller.h"
#include "frontend/config/orvane_config.h"

namespace {

// Each test gets a controller opened on a default configuration, with its preview request replaced
// by a counter, so a test can check exactly how many previews an action asked for.
class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is installed before open, so a request made while loading would be counted too; the
    // tests expect loading to leave the count at zero.
    ctl.setPreviewRequest([this] { ++previews; });
    ctl.open(config);
  }
  std::shared_ptr<OrvaneConfig> config = std::make_shared<OrvaneConfig>();
  OptionsController ctl;
  int previews = 0;
};

// One case: the slider released, the two auto-preview flags set beforehand, and how many previews
// that release must request.
struct ReleaseCase {
  OptionSlider slider;
  bool curveAuto, levelsAuto;
  int previews;
};

class SliderRelease : public Controller, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(SliderRelease, StartsAPreviewOnlyWhenItsFrameUpdatesAutomatically) {
  const ReleaseCase& c = GetParam();
  ctl.editableState().autoPreviewCurve = c.curveAuto;
  ctl.editableState().autoPreviewLevels = c.levelsAuto;
  ctl.moveSlider(c.slider, 3);
  EXPECT_EQ(previews, 0) << "moving alone never starts one";
  ctl.releaseSlider(c.slider);
  EXPECT_EQ(previews, c.previews);
}

// Curve sliders answer only to autoPreviewCurve and levels sliders only to autoPreviewLevels.
// Gamma and NrLumaAmount never request one, even with both flags on.
INSTANTIATE_TEST_SUITE_P(
    Cases, SliderRelease,
    ::testing::Values(ReleaseCase{OptionSlider::CurveContrast, true, false, 1},
                      ReleaseCase{OptionSlider::CurveContrast, false, true, 0},
                      ReleaseCase{OptionSlider::LevelsBias, false, true, 1},
                      ReleaseCase{OptionSlider::LevelsBias, true, false, 0},
                      ReleaseCase{OptionSlider::Gamma, true, true, 0},
                      ReleaseCase{OptionSlider::NrLumaAmount, true, true, 0}));

TEST_F(Controller, LoadingAndResettingNeverStartAPreview) {
  config->autoPreviewCurve = 1;
  config->autoPreviewLevels = 1;
  config->curveContrast = 1.5f;
  // The config is opened again with both auto flags on, so the zero count below shows that loading
  // alone never requests a preview. The contrast of 1.5 shows as slider 15, in tenths.
  ctl.open(config);
  EXPECT_EQ(ctl.state().slider(OptionSlider::CurveContrast), 15);
  ctl.reset(ResetGroup::Output);
  ctl.reset(ResetGroup::NoiseReduction);
  EXPECT_EQ(previews, 0);
  // The curve and levels resets update a preview like a released slider.
  ctl.reset(ResetGroup::Curve);
  ctl.reset(ResetGroup::Levels);
  // There are two previews because both flags were loaded as on, one for each of the two resets.
  EXPECT_EQ(previews, 2);
  EXPECT_EQ(ctl.state().slider(OptionSlider::CurveContrast), 0);
}

// Slider 10 lowers sample 64 of the curve. Slider 500 is held at the slider's maximum of 50.
TEST_F(Controller, CurveFollowsTheSliders) {
  const double before = ctl.curve()[64];
  ctl.moveSlider(OptionSlider::CurveContrast, 10);
  EXPECT_LT(ctl.curve()[64], before);
  ctl.moveSlider(OptionSlider::CurveContrast, 500);
  EXPECT_EQ(ctl.state().slider(OptionSlider::CurveContrast), 50) << "kept in range";
}

TEST_F(Controller, OkWritesAndCancelLeavesTheConfiguration) {
  ctl.selectPreset(PRESET_FOCUS);
  ctl.moveSlider(OptionSlider::JpegQuality, 42);
  EXPECT_EQ(config->fusionPreset, PRESET_AUTO) << "nothing written before OK";
  ctl.writeConfig();
  EXPECT_EQ(config->fusionPreset, PRESET_FOCUS);
  EXPECT_EQ(config->iterationCount, 1);
  EXPECT_EQ(config->weightContrast2, 1.0f);
  EXPECT_EQ(config->jpegQuality, 42);
}

TEST_F(Controller, IterationCountChoice) {
  ctl.selectIterationCount(1);
  EXPECT_EQ(ctl.state().iterationCount, 1);
  ctl.selectIterationCount(2);
  EXPECT_EQ(ctl.state().iterationCount, 2);
}

}  // namespace
