// The analysis pass and its pieces: exposure estimate, level files of every
// entry, their removal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "engine/base/file_utils.h"
#include "engine/base/run_folder.h"
#include "engine/base/temp_file_deleter.h"
#include "engine/fusion/driver.h"
#include "engine/fusion/laplacian_pyramid.h"
#include "engine/fusion/weight_curve.h"
#include "engine/fusion/weight_maps.h"

#include "tests/engine/fusion_fixtures.h"
#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Fixture for calling the analysis functions directly: during each test TMPDIR points at a fresh
// scratch folder, and the exposure tables come from the default settings.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Overwrites any inherited TMPDIR, so the temporary files that the engine calls create go to
    // this test's scratch folder.
    setenv("TMPDIR", scratch_.path().c_str(), 1);
  }
  // Unset again so the value does not outlive the test.
  void TearDown() override { unsetenv("TMPDIR"); }
  // Exposure of a level with the default tables, in the colour space given.
  double exposureOf(const std::vector<WorkPixel>& level, int width, int height,
                    int colorspace = 0) {
    // Hands the level and the linear lookup table to the engine; colour space 0 is RGB and 1 is
    // YCC, as the cases below use them.
    return estimateExposure(level.data(), width, height, tables_.linear.data(), colorspace);
  }
  testsupport::TempDir scratch_;
  FusionSettings settings_;
  // Declared after settings_, so it is built once from the default gamma and curve; a test that
  // later changes settings_ does not rebuild it.
  const ExposureTables tables_ = buildExposureTables(settings_.gamma, settings_.curve);
};

TEST_F(DriverTest, ExposureIsTheMeanLinearValueOfCoveredPixels) {
  // The third pixel has alpha 0, so only the first two count: the result is the mean of their
  // linear values.
  std::vector<WorkPixel> level = {{8192, 8192, 8192, ALPHA_OPAQUE},
                                  {16383, 16383, 16383, ALPHA_OPAQUE},
                                  {100, 100, 100, 0}};
  const double expected = (tables_.linear[8192] + tables_.linear[16383]) / 2.0;
  EXPECT_DOUBLE_EQ(exposureOf(level, 3, 1), expected);
  // Luma weights 30/59/11 in RGB; the luma channel alone in YCC.
  level = {{10000, 0, 0, ALPHA_OPAQUE}};
  // Only red, at 10000: 0.30 × 10000 = 3000, so the exposure is the linear value at index 3000.
  EXPECT_DOUBLE_EQ(exposureOf(level, 1, 1), tables_.linear[3000]);
  level = {{0, 5000, 16000, ALPHA_OPAQUE}};
  // With colour space 1 only the second component, 5000, counts; the 0 and the 16000 play no part.
  EXPECT_DOUBLE_EQ(exposureOf(level, 1, 1, 1), tables_.linear[5000]);
}

TEST_F(DriverTest, NoCoveredPixelGivesZeroAndAWarning) {
  std::vector<WorkPixel> level(4, WorkPixel{9000, 9000, 9000, 0});
  // Starts at -1, so the check below proves that the function really returned 0.
  double exposure = -1;
  std::string out = capturedStdout([&] { exposure = exposureOf(level, 2, 2); });
  EXPECT_EQ(exposure, 0);
  EXPECT_EQ(out, "Warning: Zero exposure in image\n");
}

TEST_F(DriverTest, AnalysisWritesEveryLevelAndDeletionRemovesThem) {
  const std::string a = scratch_.file("a.tif");
  // A gradient of 40 + 4x + c: for x up to 23 it stays within 40..134, so no sample clips.
  fixtures::writeTiff(a, Region{0, 0, 24, 16}, 3, [](int x, int, int c) { return 40 + x * 4 + c; });
  settings_.canvas = Region{0, 0, 24, 16};
  // A nonzero saturation weight for the first iteration; with it, saturation maps are expected
  // among the level files.
  settings_.iteration[1].saturationWeight = 0.5f;
  ImageList list = createImageList(1);
  addImage(list, a, KIND_INPUT, SCALE_FULL);
  // Three levels: the line ends with one dot per level, here three, and at the default verbosity
  // it shows no exposure.
  const std::string out = capturedStdout([&] { analyzeImages(settings_, tables_, list, 3); });
  EXPECT_EQ(out, "[1/1] Analyzing " + a + "...\n");
  EXPECT_GT(list[0].exposure, 0);
  for (int l = 0; l < 3; ++l) {
    EXPECT_TRUE(fileExists(laplacianLevelName(a, l))) << l;
    EXPECT_TRUE(fileExists(weightMapName(a, WEIGHT_EXPOSURE, l))) << l;
    EXPECT_TRUE(fileExists(weightMapName(a, WEIGHT_CONTRAST, l))) << l;
    EXPECT_TRUE(fileExists(weightMapName(a, WEIGHT_SATURATION, l))) << l;
  }
  deleteLevelFiles(list, 3);
  // Waits for the pending deletions, so the listing below sees them finished.
  waitForTempFileDeletions();
  // Only the run's own lock is left.
  EXPECT_EQ(testsupport::listDir(getRunDir()), std::vector<std::string>{".lock"});
}

TEST_F(DriverTest, VerboseAnalysisShowsTheExposure) {
  const std::string a = scratch_.file("grey.tif");
  fixtures::writeTiff(a, Region{0, 0, 8, 8}, 1, [](int, int, int) { return 128; });
  settings_.canvas = Region{0, 0, 8, 8};
  settings_.diagnostics.verbosity = 1;
  ImageList list = createImageList(1);
  addImage(list, a, KIND_INPUT, SCALE_FULL);
  const std::string out = capturedStdout([&] { analyzeImages(settings_, tables_, list, 1); });
  char expected[64];
  // A grey of 128 in 8 bits enters as 128 × 64 = 8192; the printed exposure is that linear value
  // divided by 64 again, after the single dot of the one level.
  std::snprintf(expected, sizeof expected, ".(exposure=%.2f)\n", tables_.linear[128 * 64] / 64.0);
  EXPECT_EQ(out, "[1/1] Analyzing " + a + expected);
  deleteLevelFiles(list, 1);
  waitForTempFileDeletions();
}

TEST_F(DriverTest, RemovingAMissingFileSaysSoAndGoesOn) {
  const std::string kept = scratch_.file("kept.tif");
  const std::string gone = scratch_.file("gone.tif");
  testsupport::writeFile(gone, "x");
  ImageList list = createImageList(3);
  // This entry's file does not exist; removal reports it and goes on to the other entries.
  addImage(list, scratch_.file("missing.tif"), KIND_EXPOSURE_ADJUSTED, SCALE_FULL);
  addImage(list, kept, KIND_INPUT, SCALE_FULL);
  addImage(list, gone, KIND_EXPOSURE_ADJUSTED, SCALE_FULL);
  // The input entry exists on disk but is of another kind, so it must stay.
  testsupport::writeFile(kept, "y");
  const std::string out = capturedStdout([&] { removeFilesOfKind(list, KIND_EXPOSURE_ADJUSTED); });
  EXPECT_EQ(out, "Cannot remove " + scratch_.file("missing.tif") + "\n");
  EXPECT_TRUE(fileExists(kept));
  EXPECT_FALSE(fileExists(gone));
}

}  // namespace
