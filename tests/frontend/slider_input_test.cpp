// Numbers typed into the value boxes beside the options dialog's sliders:
// read in the units the box shows, kept within the slider's range, and a
// note for anything that is not used as typed.
#include <gtest/gtest.h>

#include "frontend/options_dialog/option_texts.h"
#include "frontend/options_dialog/slider_input.h"

namespace {

// One typed text for one slider, with the expected outcome. The value counts only when valid is
// true.
struct TypedCase {
  const char* name;
  OptionSlider slider;
  const char* text;
  bool valid;
  int value;
  bool clamped;
};

// Values are slider positions in whole steps of the box's units: gamma 2.2 gives 22 in tenths, a
// bias of -0.35 gives -35 in hundredths, and aberration 0.9985 gives 9985. Numbers outside the
// range go to the nearer end and set clamped, as gamma 9 becomes 50 and quality 0 becomes 1.
// Quality 88.5 rounds half to even, to 88, without clamping. Pyramid levels also read the box's
// own wording, but not the word alone. 1e300 clamps to the top instead of overflowing, while
// trailing text, nan and inf are refused.
const TypedCase kTypedCases[] = {
    {"qualityAsTyped", OptionSlider::JpegQuality, "90", true, 90, false},
    {"qualityWithBlanks", OptionSlider::JpegQuality, "  75 ", true, 75, false},
    {"qualityAboveRange", OptionSlider::JpegQuality, "150", true, 100, true},
    {"qualityBelowRange", OptionSlider::JpegQuality, "0", true, 1, true},
    {"qualityRoundsHalfToEven", OptionSlider::JpegQuality, "88.5", true, 88, false},
    {"gammaInTenths", OptionSlider::Gamma, "2.2", true, 22, false},
    {"gammaCommaAsPoint", OptionSlider::Gamma, "1,8", true, 18, false},
    {"gammaTooHigh", OptionSlider::Gamma, "9", true, 50, true},
    {"curveNegative", OptionSlider::CurveContrast, "-2.5", true, -25, false},
    {"curvePlusSign", OptionSlider::CurveBrightness, "+1.5", true, 15, false},
    {"biasHundredths", OptionSlider::LevelsBias, "-0.35", true, -35, false},
    {"thresholdHundredths", OptionSlider::ExposureDiffThreshold, "0.33", true, 33, false},
    {"aberrationTenThousandths", OptionSlider::RawAberrationRed, "0.9985", true, 9985, false},
    {"aberrationTooSmall", OptionSlider::RawAberrationBlue, "0.5", true, 9980, true},
    {"pyramidWordDefault", OptionSlider::PyramidLevels, "default", true, 0, false},
    {"pyramidAsShownFewer", OptionSlider::PyramidLevels, "-3 (fewer)", true, -3, false},
    {"pyramidAsShownMore", OptionSlider::PyramidLevels, "+1 (more)", true, 1, false},
    {"pyramidPlainNumber", OptionSlider::PyramidLevels, "-12", true, -10, true},
    {"hugeNumberNeverOverflows", OptionSlider::RawNoiseThreshold, "1e300", true, 1500, true},
    {"word", OptionSlider::JpegQuality, "high", false, 0, false},
    {"empty", OptionSlider::Gamma, "", false, 0, false},
    {"trailingText", OptionSlider::JpegQuality, "90%", false, 0, false},
    {"notANumber", OptionSlider::Gamma, "nan", false, 0, false},
    {"infinity", OptionSlider::Gamma, "inf", false, 0, false},
    {"wordsWithoutNumber", OptionSlider::PyramidLevels, "(more)", false, 0, false},
};

// The fixture holds no state. It only binds TypedCase as the test parameter.
class TypedValues : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedValues, AreReadInTheBoxUnitsAndKeptInRange) {
  const TypedCase& c = GetParam();
  const SliderInput input = sliderInputFromText(c.slider, c.text);
  EXPECT_EQ(input.valid, c.valid);
  EXPECT_EQ(input.clamped, c.clamped);
  // Invalid cases list 0 as a filler, so their value is not compared.
  if (c.valid) {
    EXPECT_EQ(input.value, c.value);
  }
  // A note exactly when the number was not used as typed.
  EXPECT_EQ(input.note.empty(), c.valid && !c.clamped) << input.note;
}

// The generator uses each case's name, so a failure reports names like qualityAboveRange. The
// names must therefore stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, TypedValues, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TypedValues, NotesNameTheRangeInTheBoxUnits) {
  // Notes give the range in box units. Gamma's top position, 50, is shown as 5, so typing 7 names
  // that end.
  EXPECT_EQ(sliderInputFromText(OptionSlider::Gamma, "7").note, "Out of range: the value goes from 1 to 5");
  EXPECT_EQ(sliderInputFromText(OptionSlider::JpegQuality, "x").note,
            "Not a number: type a value from 1 to 100");
  // Here the aberration range in ten-thousandths is written with three decimals.
  EXPECT_EQ(sliderRangeText(OptionSlider::RawAberrationRed), "from 0.998 to 1.002");
}

TEST(TypedValues, EveryShownTextReadsBackAsItsValue) {
  // Leaving a box as shown must never move its slider.
  for (size_t i = 0; i < kOptionSliderCount; ++i) {
    // The loop assumes the OptionSlider values run from 0 to kOptionSliderCount minus one.
    const auto slider = static_cast<OptionSlider>(i);
    const OptionSliderInfo& info = sliderInfo(slider);
    // The walk visits every position reached from minimum in steps of smallChange. The maximum is
    // visited only if it lies a whole number of steps away.
    for (int value = info.minimum; value <= info.maximum; value += info.smallChange) {
      const SliderInput input = sliderInputFromText(slider, sliderValueText(slider, value));
      // ASSERT ends the test at the first slider whose shown text fails to round-trip.
      ASSERT_TRUE(input.valid) << info.name << " " << value;
      ASSERT_EQ(input.value, value) << info.name << " " << sliderValueText(slider, value);
      ASSERT_FALSE(input.clamped) << info.name;
    }
  }
}

}  // namespace
