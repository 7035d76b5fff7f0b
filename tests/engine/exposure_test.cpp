// Synthetic exposures for autobracketing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>

#include "engine/imaging/pixel.h"
#include "engine/io/exposure_adjust.h"

#include "tests/engine/fusion_fixtures.h"
#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Stops are divided by gamma, so one stop at gamma 2.2 scales by 2^(1/2.2), about 1.370. Then 100
// maps to 137, 186 maps to about 254.9 and stays below 255, and 187 maps to about 256.2, so from
// there on entries are clamped to 255.
TEST(ExposureTable, OneStopUpWithGamma22) {
  const auto table = exposureTable(255, 1.0f, 2.2f);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[100], 137);
  EXPECT_LT(table[186], 255);
  for (int v = 187; v <= 255; ++v) EXPECT_EQ(table[v], 255) << v;
}

TEST(ExposureTable, StopsDownScaleBy2PowerStopsOverGamma) {
  // Here the factor is 2^(-1.5/2.2), about 0.62. The expectation truncates with static_cast, so
  // the table must truncate too. Sampling every 997th entry checks that lowering exposure never
  // raises a value.
  const auto table = exposureTable(65535, -1.5f, 2.2f);
  EXPECT_EQ(table[65535], static_cast<int>(65535 * std::pow(2.0, -1.5 / 2.2)));
  EXPECT_EQ(table[0], 0);
  for (int v = 1; v < 65536; v += 997) EXPECT_LE(table[v], v);
}

TEST(ExposureTable, NonsenseGammaStaysInRange) {
  // The copies are made before the parameters are validated.
  for (float gamma : {0.0f, -1.0f}) {
    // With gamma 0 the quotient stops/gamma has no finite value, and with -1 the factor is 2^-2.
    // So the test asks only that every entry stays within the maximum.
    const auto table = exposureTable(255, 2.0f, gamma);
    for (int v = 0; v <= 255; ++v) EXPECT_LE(table[v], 255);
  }
}

class AdjustExposureTest : public ::testing::Test {
 protected:
  // TMPDIR points into scratch_, so temporary files made through it by the code under test land in
  // the test's own directory.
  void SetUp() override { setenv("TMPDIR", scratch_.path().c_str(), 1); }
  void TearDown() override { unsetenv("TMPDIR"); }
  testsupport::TempDir scratch_;
  ExposureAdjustSettings settings_;
};

TEST_F(AdjustExposureTest, ShiftsColourAndLeavesAlphaAndPlacement) {
  const std::string source = scratch_.file("in.tif");
  const std::string copy = scratch_.file("out.tif");
  // An 8 x 4 image placed at offset 300, 75. Both expected positions, 2.0 and 0.5, are these
  // offsets divided by 150.
  const Region region{300, 75, 8, 4};
  // Channel 3 holds 17 * x, from 0 to 119, and the colour channels all hold 100. This shows
  // whether alpha is passed through and colour goes through the table.
  fixtures::writeTiff(source, region, 4, [](int x, int, int c) { return c == 3 ? 17 * x : 100; });
  // A fourth argument of 1.0 keeps the size, as opposed to the 0.5 that halves it below. Getting
  // 137 here means the default settings use the same table as exposureTable(255, 1, 2.2).
  std::string out = capturedStdout([&] { AdjustExposure(source, copy, 1.0f, 1.0f, settings_); });
  EXPECT_EQ(out, "AdjustExposure: Writing file: " + copy + "\n");
  const fixtures::TiffImage image = fixtures::readTiff(copy);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.samples, 4);
  EXPECT_FLOAT_EQ(image.xPosition, 2.0f);
  EXPECT_FLOAT_EQ(image.yPosition, 0.5f);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(image.at(x, 1, 0), 137);
    EXPECT_EQ(image.at(x, 1, 2), 137);
    EXPECT_EQ(image.at(x, 1, 3), 17 * x);
  }
}

TEST_F(AdjustExposureTest, SixteenBitSamplesUseTheWideTable) {
  const std::string source = scratch_.file("in16.tif");
  const std::string copy = scratch_.file("out16.tif");
  // A value of 40000 fits only the 16-bit range, so the result must come from the 65536-entry
  // table with maximum 65535.
  fixtures::writeTiff(source, Region{0, 0, 3, 2}, 6, [](int, int, int) { return 40000; });
  capturedStdout([&] { AdjustExposure(source, copy, -1.0f, 1.0f, settings_); });
  const fixtures::TiffImage image = fixtures::readTiff(copy);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.bits, 16);
  EXPECT_EQ(image.at(2, 1, 1), exposureTable(65535, -1.0f, 2.2f)[40000]);
}

TEST_F(AdjustExposureTest, PreviewCopyIsShrunkAndReusedLater) {
  const std::string source = scratch_.file("in.jpg");
  const std::string copy = scratch_.file("copy.tif");
  // A 40 x 20 JPEG at scale 0.5 must give a 20 x 10 copy.
  fixtures::writeJpegFile(source, 40, 20, [](int, int, int) { return 90; });
  capturedStdout([&] { AdjustExposure(source, copy, 2.0f, 0.5f, settings_); });
  const fixtures::TiffImage image = fixtures::readTiff(copy);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 20);
  EXPECT_EQ(image.height, 10);
  // The second call, with the copy already there, prints that it exists instead of the writing
  // message.
  const std::string out = capturedStdout([&] { AdjustExposure(source, copy, 2.0f, 0.5f, settings_); });
  EXPECT_EQ(out, "Adjusted exposure file (" + copy + ") already exists\n");
}

}  // namespace
