// The fusion configuration: defaults, setters, copies and the text dump.
#include <gtest/gtest.h>

#include "frontend/config/orvane_config.h"

namespace {

// Builds a record of fixed 3000 x 2000 size with offsets left at their defaults, which print as
// +0+0.
ImageFile makeFile(const std::string& name, int batch) {
  ImageFile f;
  f.filename = name;
  f.width = 3000;
  f.height = 2000;
  f.batchID = batch;
  return f;
}

// The command tests rely on these values; the second-iteration defaults 1, 0, 0 and 0, for
// instance, decide which single-iteration weight options are sent.
TEST(ConfigModel, NewConfigurationHasTheDefaults) {
  OrvaneConfig c;
  EXPECT_TRUE(c.imageFiles.empty());
  EXPECT_EQ(c.fusionPreset, 3);
  EXPECT_EQ(c.iterationCount, 2);
  EXPECT_EQ(c.weightExposure1, 0.0f);
  EXPECT_EQ(c.weightContrast1, 1.0f);
  EXPECT_EQ(c.weightSaturation1, 0.0f);
  EXPECT_EQ(c.weightCombineMode1, 1);
  EXPECT_EQ(c.weightExposure2, 1.0f);
  EXPECT_EQ(c.weightContrast2, 0.0f);
  EXPECT_EQ(c.weightSaturation2, 0.0f);
  EXPECT_EQ(c.weightCombineMode2, 0);
  EXPECT_EQ(c.jpegQuality, 90);
  EXPECT_EQ(c.gamma, 2.2f);
  EXPECT_EQ(c.exposureDiffThreshold, 0.33f);
  EXPECT_EQ(c.nrLumaEnable, 0);
  EXPECT_EQ(c.nrChromaEnable, 0);
  EXPECT_EQ(c.nrLumaThreshold, 15);
  EXPECT_EQ(c.nrChromaThreshold, 20);
  EXPECT_EQ(c.nrLumaReductionAmount, 100);
  EXPECT_EQ(c.nrChromaReductionAmount, 100);
  EXPECT_EQ(c.nrLumaLevels, 2);
  EXPECT_EQ(c.nrChromaLevels, 3);
  EXPECT_EQ(c.nrRadius, 2);
  EXPECT_EQ(c.previewConstrainWidth, 400);
  EXPECT_EQ(c.previewConstrainHeight, 300);
  EXPECT_EQ(c.curveFloorShadow, 0.1f);
  EXPECT_EQ(c.curveFloorHighlight, 0.1f);
  EXPECT_EQ(c.focusExposureBlendEnable, 1);
  EXPECT_EQ(c.focusExposureBlendLevels, 1);
  EXPECT_EQ(c.focusHighlightPreservationStrength, 10);
  EXPECT_EQ(c.levelsWhitePoint, 1.0f);
  EXPECT_EQ(c.levelsFactor, 1.0f);
  EXPECT_EQ(c.levelsWeight, 0.5f);
  EXPECT_EQ(c.rawCARed, 1.0f);
  EXPECT_EQ(c.rawCABlue, 1.0f);
  EXPECT_EQ(c.rawInterpolationQuality, 3);
  EXPECT_EQ(c.rawHighlightRecovery, 2);
  EXPECT_EQ(c.rawCameraWhiteBalance, 1);
  EXPECT_EQ(c.rawHalfSizePreview, 1);
  EXPECT_EQ(c.levelsShowRGB, 1);
  EXPECT_EQ(c.configWidth, 0);
  EXPECT_EQ(c.configHeight, 0);
  EXPECT_EQ(c.configLeft, 0);
  EXPECT_EQ(c.configTop, 0);
  EXPECT_EQ(c.configWindowState, 0);
  EXPECT_EQ(c.imageName, "");
}

TEST(ConfigModel, NoiseReductionDefaultsInParameterOrder) {
  int32_t v[9];
  // getNRDefaults is static and fills its nine results in the order setNRParams takes them: luma
  // enable, threshold, amount and levels, the same four for chroma, then the radius.
  OrvaneConfig::getNRDefaults(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  const int32_t expected[9] = {0, 15, 100, 2, 0, 20, 100, 3, 2};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], expected[i]) << "result " << i;

  OrvaneConfig c;
  c.setNRParams(1, 11, 12, 13, 1, 21, 22, 23, 4);
  EXPECT_EQ(c.nrLumaEnable, 1);
  EXPECT_EQ(c.nrLumaThreshold, 11);
  EXPECT_EQ(c.nrLumaReductionAmount, 12);
  EXPECT_EQ(c.nrLumaLevels, 13);
  EXPECT_EQ(c.nrChromaEnable, 1);
  EXPECT_EQ(c.nrChromaThreshold, 21);
  EXPECT_EQ(c.nrChromaReductionAmount, 22);
  EXPECT_EQ(c.nrChromaLevels, 23);
  EXPECT_EQ(c.nrRadius, 4);
}

TEST(ConfigModel, CurveAndLevelsSettersTakeBrightnessFirst) {
  OrvaneConfig c;
  c.setCurveParams(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(c.curveBrightness, 1);
  EXPECT_EQ(c.curveContrast, 2);
  EXPECT_EQ(c.curveShadows, 3);
  EXPECT_EQ(c.curveHighlights, 4);
  EXPECT_EQ(c.curveFloorShadow, 5);
  EXPECT_EQ(c.curveFloorHighlight, 6);
  c.setLevelsParams(0.1f, 0.9f, 1.5f, 0.25f);
  EXPECT_EQ(c.levelsBlackPoint, 0.1f);
  EXPECT_EQ(c.levelsWhitePoint, 0.9f);
  EXPECT_EQ(c.levelsFactor, 1.5f);
  EXPECT_EQ(c.levelsWeight, 0.25f);
}

// setDefaults resets every option, the output name included, but keeps the loaded files and the
// dialog's stored size, position and window state.
TEST(ConfigModel, SetDefaultsKeepsFilesAndDialogGeometry) {
  OrvaneConfig c;
  for (int i = 0; i < 3; ++i) c.imageFiles.push_back(makeFile("/img/" + std::to_string(i) + ".tif", 1));
  c.configWidth = 9000;
  c.configHeight = 7000;
  c.configLeft = 120;
  c.configTop = 240;
  c.configWindowState = 2;
  c.jpegQuality = 50;
  c.nrLumaEnable = 1;
  c.imageName = "/out/x.tif";
  c.wrap360 = true;
  c.setDefaults();
  ASSERT_EQ(c.imageFiles.size(), 3u);
  EXPECT_EQ(c.imageFiles[2].filename, "/img/2.tif");
  EXPECT_EQ(c.configWidth, 9000);
  EXPECT_EQ(c.configHeight, 7000);
  EXPECT_EQ(c.configLeft, 120);
  EXPECT_EQ(c.configTop, 240);
  EXPECT_EQ(c.configWindowState, 2);
  EXPECT_EQ(c.jpegQuality, 90);
  EXPECT_EQ(c.nrLumaEnable, 0);
  EXPECT_EQ(c.imageName, "");
  EXPECT_FALSE(c.wrap360);
}

// iteration is passed to setWeightParams; the flags say which iteration's weights should then hold
// the given values.
struct WeightCase {
  int16_t iteration;
  bool changesFirst;
  bool changesSecond;
};

class SetWeightParams : public ::testing::TestWithParam<WeightCase> {};

// One iteration's exposure, contrast and saturation weights and combine mode; the defaulted ==
// compares them exactly.
struct Weights {
  float e, c, s;
  int32_t m;
  bool operator==(const Weights&) const = default;
};

TEST_P(SetWeightParams, ChangesTheNamedIterations) {
  const WeightCase wc = GetParam();
  OrvaneConfig c;
  c.setWeightParams(wc.iteration, 0.2f, 0.5f, 0.3f, 0);
  const Weights given{0.2f, 0.5f, 0.3f, 0};
  const Weights first{c.weightExposure1, c.weightContrast1, c.weightSaturation1, c.weightCombineMode1};
  const Weights second{c.weightExposure2, c.weightContrast2, c.weightSaturation2, c.weightCombineMode2};
  // An iteration left unchanged must keep its defaults: 0, 1, 0, 1 for the first and 1, 0, 0, 0
  // for the second.
  EXPECT_TRUE(first == (wc.changesFirst ? given : Weights{0, 1, 0, 1}));
  EXPECT_TRUE(second == (wc.changesSecond ? given : Weights{1, 0, 0, 0}));
}

// 0 changes both iterations, 1 and 2 only their own, and 3 or -1 neither.
INSTANTIATE_TEST_SUITE_P(Iterations, SetWeightParams,
                         ::testing::Values(WeightCase{0, true, true}, WeightCase{1, true, false},
                                           WeightCase{2, false, true}, WeightCase{3, false, false},
                                           WeightCase{-1, false, false}));

// clone gives a deep copy: its file records are separate objects, and changing or removing them,
// or changing a value, leaves the original as it was.
TEST(ConfigModel, CloneIsIndependent) {
  OrvaneConfig c;
  c.imageFiles.push_back(makeFile("/img/a.tif", 1));
  c.imageFiles.push_back(makeFile("/img/b.tif", 1));
  c.gamma = 3.5f;
  c.configWidth = 5000;
  c.imageName = "/out/r.tif";
  c.reconstructHighlights = 7;
  auto copy = c.clone();
  ASSERT_EQ(copy->imageFiles.size(), 2u);
  EXPECT_NE(&copy->imageFiles[0], &c.imageFiles[0]);
  EXPECT_EQ(copy->imageFiles[1].toString(), c.imageFiles[1].toString());
  // Equal dumps mean every value the dump shows was copied.
  EXPECT_EQ(copy->toString(), c.toString());
  copy->imageFiles[0].useInPreview = 0;
  copy->imageFiles.pop_back();
  copy->gamma = 1.0f;
  EXPECT_EQ(c.imageFiles[0].useInPreview, 1);
  EXPECT_EQ(c.imageFiles.size(), 2u);
  EXPECT_EQ(c.gamma, 3.5f);
}

// Cloning with no files still gives a copy, with an empty list.
TEST(ConfigModel, CloneOfEmptyListHasAnEmptyList) {
  OrvaneConfig c;
  auto copy = c.clone();
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->imageFiles.empty());
}

TEST(ConfigModel, FileRecordText) {
  ImageFile f = makeFile("/img/a.tif", 1);
  EXPECT_EQ(f.toString(), "/img/a.tif, width x height: 3000 x 2000, offsets: +0+0, batchID: 1, bUse: 1");
  f.xOffset = 12;
  f.yOffset = -3;
  // Each offset is printed after a plus sign whatever its sign, so -3 shows as +-3.
  EXPECT_EQ(f.clone().toString(), "/img/a.tif, width x height: 3000 x 2000, offsets: +12+-3, batchID: 1, bUse: 1");
}

// The dump begins with "Loaded Files: ", one line per file and a blank line, then one "   name:
// value" line per value, booleans as True and False; focusHighlightPreservationStrength is not
// among them.
TEST(ConfigModel, DumpOfNewConfigurationBegins) {
  OrvaneConfig c;
  const std::string dump = c.toString();
  EXPECT_EQ(dump.rfind("Loaded Files: \r\n\r\n   bracketUp: 0\r\n   bracketDown: 0\r\n", 0), 0u) << dump;
  EXPECT_NE(dump.find("\r\n   exposureDiffThreshold: 0.33\r\n"), std::string::npos);
  EXPECT_NE(dump.find("\r\n   gamma: 2.2\r\n"), std::string::npos);
  EXPECT_NE(dump.find("\r\n   keepFocusBlended: False\r\n"), std::string::npos);
  EXPECT_NE(dump.find("\r\n   colorSace: 0\r\n"), std::string::npos);
  EXPECT_EQ(dump.find("colorSpace"), std::string::npos);
  EXPECT_EQ(dump.find("focusHighlightPreservationStrength"), std::string::npos);
  // Every line ends with CR LF; the last one is the output name.
  EXPECT_EQ(dump.substr(dump.size() - 16), "   imageName: \r\n");
  size_t lines = 0;
  for (size_t i = 0; i < dump.size(); ++i)
    if (dump[i] == '\n') {
      // Guards dump[i - 1] against a line feed at the very start.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(dump[i - 1], '\r');
      ++lines;
    }
  // With no files the header and the blank line are followed by 73 value lines, one per stored
  // value.
  EXPECT_EQ(lines, 2u + 73u);  // header, blank line, one line per value
}

// Files are numbered from 1 before their record text, and values print in their shortest form:
// -0.5, 1.0005, -3.
TEST(ConfigModel, DumpListsFilesAndFormatsValues) {
  OrvaneConfig c;
  c.imageFiles.push_back(makeFile("/img/a.tif", 1));
  c.imageFiles.push_back(makeFile("/img/b.tif", 2));
  c.wrap360 = true;
  c.curveContrast = -0.5f;
  c.rawCARed = 1.0005f;
  c.previewScale = 0.00001f;
  c.pyramidLevels = -3;
  c.imageName = "/out/r.tif";
  const std::string dump = c.toString();
  EXPECT_EQ(dump.rfind("Loaded Files: \r\n1: /img/a.tif, width x height: 3000 x 2000, offsets: +0+0, batchID: 1, "
                       "bUse: 1\r\n2: /img/b.tif, ",
                       0),
            0u);
  EXPECT_NE(dump.find("\r\n   wrap360: True\r\n"), std::string::npos);
  EXPECT_NE(dump.find("\r\n   curveContrast: -0.5\r\n"), std::string::npos);
  EXPECT_NE(dump.find("\r\n   rawCARed: 1.0005\r\n"), std::string::npos);
  // A very small value switches to exponent form, with a capital E and a two-digit exponent.
  EXPECT_NE(dump.find("\r\n   previewScale: 1E-05\r\n"), std::string::npos);
  EXPECT_NE(dump.find("\r\n   pyramidLevels: -3\r\n"), std::string::npos);
  EXPECT_NE(dump.find("\r\n   imageName: /out/r.tif\r\n"), std::string::npos);
}

}  // namespace
