// The levels widget: factor and marker position, placing, reading and
// dragging the markers, the caption, and the values reaching the engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/config/engine_command.h"
#include "frontend/options_dialog/levels_factor.h"
#include "frontend/options_dialog/levels_markers.h"
#include "frontend/options_dialog/options_controller.h"
#include "frontend/config/orvane_config.h"
#include "tests/frontend/hook_capture.h"

namespace {

// One row per case: a levels factor and the slider position it maps to. The forward mapping is
// checked to 5e-5, but the way back only to 0.02.
struct FactorCase {
  float factor;
  double position;
};

class FactorPositions : public ::testing::TestWithParam<FactorCase> {};

TEST_P(FactorPositions, PositionAndBack) {
  const FactorCase c = GetParam();
  EXPECT_NEAR(sliderPositionForFactor(c.factor), c.position, 5e-5);
  EXPECT_NEAR(factorForSliderPosition(static_cast<float>(c.position)), c.factor, 0.02);
}

// Factor 1 sits at the centre, 0.5. Factors 2 and 0.5 sit at 0.7286 and 0.2714, which add up to 1,
// so doubling and halving lie at equal distances either side of the centre.
INSTANTIATE_TEST_SUITE_P(Table, FactorPositions,
                         ::testing::Values(FactorCase{1, 0.5}, FactorCase{2, 0.7286}, FactorCase{0.5f, 0.2714},
                                           FactorCase{4, 0.8892}));

// The table positions for 1 and 2 must read back exactly, not just nearly. A factor of 0 is placed
// where 0.01 is, and position 0 reads back as a factor near 0.001.
TEST(Factor, ExactSteps) {
  EXPECT_EQ(factorForSliderPosition(0.5f), 1.0);
  EXPECT_EQ(factorForSliderPosition(0.7286f), 2.0);
  EXPECT_NEAR(sliderPositionForFactor(0), sliderPositionForFactor(0.01f), 1e-12);
  EXPECT_NEAR(factorForSliderPosition(0.0f), 0.001, 0.01);
}

// Position 0.999 is expected to fail to converge. The result then falls back to a factor of 1, and
// the failure is reported through the debug log, which DebugLogCapture records.
TEST(Factor, NoConvergenceIsLoggedAndGivesOne) {
  DebugLogCapture log;
  EXPECT_EQ(factorForSliderPosition(0.999f), 1.0);
  EXPECT_TRUE(log.has("factorForSliderPosition error: iteration did't converge"));
}

// Black and white are shown on a 0 to 255 scale, for example 0.2 × 255 = 51 and 0.8 × 255 = 204.
// Stops have two decimals, and four spaces separate the fields. Default LevelsValues give black 0,
// stops 1 and white 255.
TEST(Caption, Defaults) {
  EXPECT_EQ(levelsCaption(LevelsValues{}), "Adjustment: Black=0    Stops=1.00    White=255");
  EXPECT_EQ(levelsCaption({0.2f, 0.8f, 2}), "Adjustment: Black=51    Stops=2.00    White=204");
}

// A scale 400 units long with markers 9 wide (half width 4.5 rounds to 4).
LevelsMarkers scale() { return LevelsMarkers(20, 420, 9); }

// 0.25 of the 400-unit scale is 100 units from its start at 20. The black marker's left edge is
// then 120 minus the half width of 4, which is 116.
TEST(Markers, PlacedValuesReadBack) {
  LevelsMarkers m = scale();
  m.setValues({0.25f, 0.75f, 2});
  const LevelsValues v = m.values();
  EXPECT_FLOAT_EQ(v.blackPoint, 0.25f);
  EXPECT_FLOAT_EQ(v.whitePoint, 0.75f);
  EXPECT_NEAR(v.factor, 2, 0.05);
  EXPECT_DOUBLE_EQ(m.left(MARKER_BLACK), 20 + 100 - 4);
}

// Widths 9 to 12 give both odd and even half widths. A move far past either end returns false, and
// the ends must read exactly 0 and 1 with nothing left over from the half-width offset.
TEST(Markers, EndsReadExactlyZeroAndOne) {
  for (int width : {9, 10, 11, 12}) {
    LevelsMarkers m(20, 420, width);
    EXPECT_FALSE(m.move(MARKER_WHITE, 10000));
    EXPECT_FALSE(m.move(MARKER_BLACK, -10000));
    EXPECT_EQ(m.values().whitePoint, 1.0f) << width;
    EXPECT_EQ(m.values().blackPoint, 0.0f) << width;
  }
}

// Dragging black by the gap between the black and mid markers lands it on the mid marker. drag
// then returns true, and all three values go back to their defaults.
TEST(Markers, BlackPastTheMidResetsEverything) {
  LevelsMarkers m = scale();
  m.setValues({0.1f, 0.8f, 2});
  EXPECT_TRUE(m.drag(MARKER_BLACK, m.left(MARKER_MID) - m.left(MARKER_BLACK)));  // onto the mid marker
  EXPECT_EQ(m.values().blackPoint, 0.0f);
  EXPECT_EQ(m.values().whitePoint, 1.0f);
  EXPECT_EQ(m.values().factor, 1.0f);
}

// fraction is where the mid marker sits between black and white. Drags of either end that stay on
// the scale return false and must leave that fraction unchanged, so the factor stays 0.5.
TEST(Markers, MovingAnEndKeepsTheMidFraction) {
  LevelsMarkers m = scale();
  m.setValues({0.2f, 1, 0.5f});
  const auto fraction = [&] {
    return (m.left(MARKER_MID) - m.left(MARKER_BLACK)) / (m.left(MARKER_WHITE) - m.left(MARKER_BLACK));
  };
  const double before = fraction();
  EXPECT_FALSE(m.drag(MARKER_WHITE, -50));
  EXPECT_NEAR(fraction(), before, 1e-9);
  EXPECT_FALSE(m.drag(MARKER_BLACK, 40));
  EXPECT_NEAR(fraction(), before, 1e-9);
  EXPECT_NEAR(m.values().factor, 0.5, 0.02);
}

// The scale is doubled in length and the markers widened. The values are what is kept, not the
// marker positions in pixels.
TEST(Markers, NewGeometryKeepsTheValues) {
  LevelsMarkers m = scale();
  m.setValues({0.25f, 0.75f, 1});
  m.setGeometry(10, 810, 18);
  EXPECT_FLOAT_EQ(m.values().blackPoint, 0.25f);
  EXPECT_FLOAT_EQ(m.values().whitePoint, 0.75f);
}

// The bias slider is set and white is pulled in, and then black is dragged past the mid marker.
// That resets white to 1 and the bias to 0 as well. Even with auto preview on, the preview is
// requested only on release, not during the drag.
TEST(LevelsController, DraggingPastTheMidResetsTheBiasToo) {
  OptionsController ctl;
  ctl.editableState().autoPreviewLevels = true;
  int previews = 0;
  ctl.setPreviewRequest([&] { ++previews; });
  ctl.moveSlider(OptionSlider::LevelsBias, 120);
  ctl.pressMarker(MARKER_WHITE);
  ctl.dragMarker(-40);
  EXPECT_LT(ctl.state().levels.whitePoint, 1.0f);
  ctl.pressMarker(MARKER_BLACK);
  ctl.dragMarker(10000);
  EXPECT_EQ(ctl.state().levels.whitePoint, 1.0f);
  EXPECT_EQ(ctl.state().slider(OptionSlider::LevelsBias), 0);
  EXPECT_EQ(previews, 0);
  ctl.releaseMarker();
  EXPECT_EQ(previews, 1);
  // After release no marker is held, so the following dragMarker changes nothing and the caption
  // keeps its defaults.
  EXPECT_EQ(ctl.activeMarker(), -1);
  ctl.dragMarker(5);  // no marker held
  EXPECT_EQ(ctl.levelsCaption(), "Adjustment: Black=0    Stops=1.00    White=255");
}

// White is dragged to the very end and black 100 of the 400 units, which is 0.25. After
// writeConfig, the built command has --gLevelsBP 0.25 and --gLevelsWeight 1, has no --gLevelsWP,
// and ends with the input file.
TEST(LevelsController, EngineCommandCarriesTheDialogValues) {
  auto config = std::make_shared<OrvaneConfig>();
  OptionsController ctl;
  ctl.open(config);
  ctl.setLevelsGeometry(0, 400, 9);
  ctl.pressMarker(MARKER_WHITE);
  ctl.dragMarker(10000);  // to the very end: no white point option at all
  ctl.pressMarker(MARKER_BLACK);
  ctl.dragMarker(100);
  ctl.releaseMarker();
  ctl.moveSlider(OptionSlider::LevelsBias, 50);
  ctl.writeConfig();

  EXPECT_EQ(config->levelsWhitePoint, 1.0f);
  const EngineCommand cmd = buildEngineCommandLine(*config, {"/in/a.tif"}, false, false, "", {}, "/bin/orvane");
  const auto& a = cmd.argv;
  // Returns the argument after option, or an empty string when option is absent or is the last
  // argument.
  auto valueOf = [&](const std::string& option) -> std::string {
    auto it = std::find(a.begin(), a.end(), option);
    return it != a.end() && it + 1 != a.end() ? *(it + 1) : "";
  };
  EXPECT_EQ(valueOf("--gLevelsBP"), "0.25");
  EXPECT_EQ(valueOf("--gLevelsWeight"), "1");
  EXPECT_EQ(std::find(a.begin(), a.end(), "--gLevelsWP"), a.end()) << cmd.text;
  EXPECT_EQ(a.back(), "/in/a.tif");
}

}  // namespace
