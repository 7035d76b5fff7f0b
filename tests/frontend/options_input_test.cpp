// What the options dialog accepts from its weight fields, and how a stored
// window size is fitted to the screen.
#include <gtest/gtest.h>

#include "frontend/options_dialog/options_state.h"
#include "frontend/config/orvane_config.h"
#include "frontend/options_dialog/weight_text.h"
#include "frontend/util/window_fit.h"

namespace {

// Accepted text is digits with at most one separator, point or comma, and digits may be left off
// either side of it. Empty text and a lone point are Intermediate. Signs, exponents, letters,
// spaces and a second separator make the text Invalid.
TEST(WeightText, OnlyPlainNumbersAreWeights) {
  struct {
    const char* text;
    WeightTextState state;
  } cases[] = {
      {"1", WeightTextState::Acceptable},    {"0.5", WeightTextState::Acceptable},
      {"2,25", WeightTextState::Acceptable}, {".5", WeightTextState::Acceptable},
      {"3.", WeightTextState::Acceptable},   {"", WeightTextState::Intermediate},
      {".", WeightTextState::Intermediate},  {"abc", WeightTextState::Invalid},
      {"1x", WeightTextState::Invalid},      {"-1", WeightTextState::Invalid},
      {"1.2.3", WeightTextState::Invalid},   {"1e5", WeightTextState::Invalid},
      {" 1", WeightTextState::Invalid},
  };
  for (const auto& c : cases) EXPECT_EQ(weightTextState(c.text), c.state) << c.text;
}

// Under Custom, configFromState parses each of the six texts in the order exposure, contrast and
// saturation, each for iteration 1 then 2. The expectations show that setWeightParams(0, ...)
// filled both columns. Text that fails to parse, and a 51-digit value that overflows a float,
// leave the stored weight as it was.
TEST(WeightText, TextThatIsNoNumberKeepsTheWeight) {
  OrvaneConfig config;
  config.fusionPreset = 2;  // Custom: the fields are the user's
  config.setWeightParams(0, 1.0f, 0.5f, 0.25f, 0);
  OptionsState state = stateFromConfig(config);
  state.weightTexts = {"abc", "2,5", "", "0.75", "1.2.3", "9" + std::string(50, '9')};
  configFromState(state, config);
  EXPECT_EQ(config.weightExposure1, 1.0f);
  EXPECT_EQ(config.weightExposure2, 2.5f);
  EXPECT_EQ(config.weightContrast1, 0.5f);
  EXPECT_EQ(config.weightContrast2, 0.75f);
  EXPECT_EQ(config.weightSaturation1, 0.25f);
  EXPECT_EQ(config.weightSaturation2, 0.25f);  // too large for a float
}

// Worked case "off to the right and below": 1000+900 passes 1280, so left = 1280-900-8 = 372, and
// 900+620 passes 1000, so top = 24+976-620-30 = 350. An oversized window shrinks to 1280-8 = 1272
// by 976-30 = 946.
TEST(WindowFit, TheWholeWindowLiesOnTheAvailableArea) {
  const ScreenRect screen{0, 24, 1280, 976};  // a panel of 24 above
  struct {
    const char* name;
    ScreenRect wanted;
    ScreenRect fitted;
  } cases[] = {
      {"fits as it is", {100, 100, 900, 620}, {100, 100, 900, 620}},
      {"taller than the screen", {100, 100, 900, 1019}, {100, 24, 900, 946}},
      {"off to the right and below", {1000, 900, 900, 620}, {372, 350, 900, 620}},
      {"above and left of it", {-300, -50, 900, 620}, {0, 24, 900, 620}},
      {"wider and taller", {0, 0, 3000, 2000}, {0, 24, 1272, 946}},
  };
  for (const auto& c : cases) {
    const ScreenRect r = fitWindowToScreen(c.wanted, 8, 30, screen);
    EXPECT_EQ(r.left, c.fitted.left) << c.name;
    EXPECT_EQ(r.top, c.fitted.top) << c.name;
    EXPECT_EQ(r.width, c.fitted.width) << c.name;
    EXPECT_EQ(r.height, c.fitted.height) << c.name;
  }
  // No screen known: nothing changes.
  const ScreenRect same = fitWindowToScreen({5, 6, 7000, 8000}, 8, 30, {});
  EXPECT_EQ(same.width, 7000);
}

}  // namespace
