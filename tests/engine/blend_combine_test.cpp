// Combination of one pyramid level: coverage, weighted average, maximum,
// the all-zero-weight fallback, ties, bands, and the noise step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/fusion/blend.h"
#include "engine/fusion/image_list.h"
#include "engine/imaging/pixel.h"

#include "tests/engine/blend_fixture.h"
#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

using blendfixture::constantImage;
using blendfixture::writeLevel;
using blendfixture::writeMap;

// The fixture is quiet, uses colour space 0 and turns noise reduction off during fusion, so the
// tests see plain combination unless they change these settings.
class CombineLevel : public testing::Test {
 protected:
  CombineLevel() : state_(tmp_.path()) {
    settings_.diagnostics.verbosity = 0;
    settings_.colorspace = 0;
    settings_.noise.duringFusion = false;
  }

  // A list of `count` images a.tif, b.tif, ... (level files written by the
  // test itself) on a canvas of width x height.
  ImageList makeList(int count, int width, int height) {
    // The canvas is set to the size of the level files, because combineLevel checks each level
    // file against a level size derived from the canvas (see LevelFileOfWrongSizeEndsTheRun).
    settings_.canvas = Region{0, 0, width, height};
    ImageList list = createImageList(count);
    // Level and weight-map files are written by writeLevel and writeMap under these image names.
    for (int i = 0; i < count; ++i)
      addImage(list, tmp_.file(std::string(1, static_cast<char>('a' + i)) + ".tif"), KIND_INPUT,
               SCALE_FULL);
    return list;
  }

  // Combines level 0 with contrast weight 1 (other weights 0).
  std::vector<WorkPixel> combine(const ImageList& list, int mode, int width, int height) {
    return combineWeighted(list, 1.0f, 0.0f, 0.0f, mode, width, height);
  }
  // Combines level 0 with the given contrast, exposure and saturation
  // weights; the console output goes to output_.
  std::vector<WorkPixel> combineWeighted(const ImageList& list, float c, float e, float s,
                                         int mode, int width, int height) {
    // dest is prefilled with {1, 1, 1, 1}, so any pixel that combineLevel left unwritten would
    // show up; the tests expect zeros where nothing covers, which proves every pixel is written.
    std::vector<WorkPixel> dest(static_cast<size_t>(width) * height, WorkPixel{1, 1, 1, 1});
    // Each call replaces output_ with only the text printed by this combination.
    testing::internal::CaptureStdout();
    combineLevel(settings_, list, 0, c, e, s, mode, dest.data());
    output_ = testing::internal::GetCapturedStdout();
    return dest;
  }

  testsupport::TempDir tmp_;
  blendfixture::ScopedEngineState state_;
  FusionSettings settings_;
  std::string output_;
};

// Each channel is checked on its own, so every mismatching channel gets reported.
void expectPixel(const WorkPixel& p, int r, int g, int b, int a) {
  EXPECT_EQ(p.r, r);
  EXPECT_EQ(p.g, g);
  EXPECT_EQ(p.b, b);
  EXPECT_EQ(p.a, a);
}

TEST_F(CombineLevel, PixelCoveredByNoImageStaysEmptyInEveryMode) {
  ImageList list = makeList(2, 2, 1);
  // Pixel 0 covered by neither image, pixel 1 by both.
  writeLevel(list[0].name, 0, {{500, 500, 500, 0}, {10, 20, 30, ALPHA_OPAQUE}}, 2, 1);
  writeLevel(list[1].name, 0, {{700, 700, 700, 0}, {30, 40, 50, ALPHA_OPAQUE}}, 2, 1);
  // Pixel 0 carries weight 9000 in both maps, yet its alpha is 0 in both images, so even a large
  // weight must not make an uncovered pixel count.
  for (int i = 0; i < 2; ++i) writeMap(list[i].name, WEIGHT_CONTRAST, 0, {9000, 100}, 2, 1);
  for (int mode : {COMBINE_AVERAGE, COMBINE_MAXIMUM, COMBINE_HYBRID}) {
    std::vector<WorkPixel> out = combine(list, mode, 2, 1);
    expectPixel(out[0], 0, 0, 0, 0);
    EXPECT_EQ(out[1].a, ALPHA_OPAQUE) << "mode " << mode;
  }
}

TEST_F(CombineLevel, WeightedAverageTruncatesTowardZero) {
  ImageList list = makeList(2, 2, 1);
  writeLevel(list[0].name, 0, {{100, -100, 7, ALPHA_OPAQUE}, {0, 0, 0, ALPHA_OPAQUE}}, 2, 1);
  // Image 1's second pixel has alpha 0, so its weight of 65535 is ignored; pixel 1 then takes
  // image 0's value of 0 with weight 3.
  writeLevel(list[1].name, 0, {{201, -201, 8, ALPHA_OPAQUE}, {5, 5, 5, 0}}, 2, 1);
  writeMap(list[0].name, WEIGHT_CONTRAST, 0, {1000, 3}, 2, 1);
  writeMap(list[1].name, WEIGHT_CONTRAST, 0, {3000, 65535}, 2, 1);
  for (int mode : {COMBINE_AVERAGE, COMBINE_HYBRID}) {
    // Blue is (7 + 3 x 8) / 4 = 7.75, so it truncates to 7, just as -175.75 truncates to -175 and
    // not -176.
    std::vector<WorkPixel> out = combine(list, mode, 2, 1);
    // (1 x 100 + 3 x 201) / 4 = 175.75; (-100 - 603) / 4 = -175.75.
    expectPixel(out[0], 175, -175, 7, ALPHA_OPAQUE);
    // Only image 0 covers pixel 1.
    expectPixel(out[1], 0, 0, 0, ALPHA_OPAQUE);
  }
}

TEST_F(CombineLevel, AllZeroWeightsAverageEquallyOrTakeFirstCoveringImage) {
  ImageList list = makeList(3, 1, 1);
  writeLevel(list[0].name, 0, {{999, 999, 999, 0}}, 1, 1);  // does not cover
  writeLevel(list[1].name, 0, {{100, -101, 0, ALPHA_OPAQUE}}, 1, 1);
  writeLevel(list[2].name, 0, {{201, -200, 3, ALPHA_OPAQUE}}, 1, 1);
  for (int i = 0; i < 3; ++i) writeMap(list[i].name, WEIGHT_CONTRAST, 0, {0}, 1, 1);
  for (int mode : {COMBINE_AVERAGE, COMBINE_HYBRID})
    expectPixel(combine(list, mode, 1, 1)[0], 150, -150, 1, ALPHA_OPAQUE);
  // In maximum mode the first covering image wins, which is image 1, because image 0 has alpha 0.
  expectPixel(combine(list, COMBINE_MAXIMUM, 1, 1)[0], 100, -101, 0, ALPHA_OPAQUE);
}

TEST_F(CombineLevel, MaximumTakesLargestWeightAndFirstOnTies) {
  ImageList list = makeList(3, 3, 1);
  writeLevel(list[0].name, 0, constantImage(3, 1, 1, 1, 1, 777), 3, 1);
  writeLevel(list[1].name, 0, constantImage(3, 1, 2, 2, 2), 3, 1);
  writeLevel(list[2].name, 0, constantImage(3, 1, 3, 3, 3), 3, 1);
  writeMap(list[0].name, WEIGHT_CONTRAST, 0, {50, 70, 10}, 3, 1);
  writeMap(list[1].name, WEIGHT_CONTRAST, 0, {60, 70, 10}, 3, 1);
  // The weights per pixel are 50/60/60 for pixel 0, 70/70/10 for pixel 1 and 10/10/20 for pixel 2.
  writeMap(list[2].name, WEIGHT_CONTRAST, 0, {60, 10, 20}, 3, 1);
  std::vector<WorkPixel> out = combine(list, COMBINE_MAXIMUM, 3, 1);
  expectPixel(out[0], 2, 2, 2, ALPHA_OPAQUE);  // tie of images 1 and 2: 1
  expectPixel(out[1], 1, 1, 1, 777);           // tie of 0 and 1: 0, its alpha copied
  expectPixel(out[2], 3, 3, 3, ALPHA_OPAQUE);
}

TEST_F(CombineLevel, OnlyMapsOfPositiveWeightsAreRead) {
  // Neither "e" nor "s" maps exist: a weight of 0 or below must not
  // open them.
  ImageList list = makeList(2, 1, 1);
  writeLevel(list[0].name, 0, constantImage(1, 1, 0, 0, 0), 1, 1);
  writeLevel(list[1].name, 0, constantImage(1, 1, 400, 400, 400), 1, 1);
  writeMap(list[0].name, WEIGHT_CONTRAST, 0, {1}, 1, 1);
  writeMap(list[1].name, WEIGHT_CONTRAST, 0, {3}, 1, 1);
  // The saturation weight of -0.5 counts as zero (see NegativeWeights), so only the contrast maps
  // are read: (1 x 0 + 3 x 400) / 4 = 300.
  expectPixel(combineWeighted(list, 1.0f, 0.0f, -0.5f, COMBINE_AVERAGE, 1, 1)[0], 300, 300, 300,
              ALPHA_OPAQUE);
}

TEST_F(CombineLevel, MixesThreeMapsWithIterationWeights) {
  ImageList list = makeList(2, 1, 1);
  writeLevel(list[0].name, 0, constantImage(1, 1, 0, 0, 0), 1, 1);
  writeLevel(list[1].name, 0, constantImage(1, 1, 1000, 1000, 1000), 1, 1);
  // Image 0: (50 x 100 + 25 x 0 + 25 x 0) / 100 = 50; image 1: (25 x 400
  // + 25 x 400) / 100 = 200 -> 1000 x 200 / 250 = 800.
  writeMap(list[0].name, WEIGHT_CONTRAST, 0, {100}, 1, 1);
  writeMap(list[0].name, WEIGHT_EXPOSURE, 0, {0}, 1, 1);
  writeMap(list[0].name, WEIGHT_SATURATION, 0, {0}, 1, 1);
  writeMap(list[1].name, WEIGHT_CONTRAST, 0, {0}, 1, 1);
  writeMap(list[1].name, WEIGHT_EXPOSURE, 0, {400}, 1, 1);
  writeMap(list[1].name, WEIGHT_SATURATION, 0, {400}, 1, 1);
  EXPECT_EQ(combineWeighted(list, 0.5f, 0.25f, 0.25f, COMBINE_AVERAGE, 1, 1)[0].g, 800);
}

TEST_F(CombineLevel, BandsCoverEveryRowOfTallLevels) {
  // 61 rows: bands of 25, 25 and 11. Every row has its own values and
  // weights, so a row read into the wrong place shows.
  const int w = 3, h = 61;
  ImageList list = makeList(2, w, h);
  std::vector<WorkPixel> a(static_cast<size_t>(w) * h), b(a.size());
  std::vector<uint16_t> wa(a.size()), wb(a.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      a[i] = WorkPixel{static_cast<int16_t>(y * 10 + x), static_cast<int16_t>(-y), 0, ALPHA_OPAQUE};
      b[i] = WorkPixel{static_cast<int16_t>(-y * 10), static_cast<int16_t>(y), 100, ALPHA_OPAQUE};
      wa[i] = static_cast<uint16_t>(y + 1);
      // The weights are never zero. wb beats wa while 2 (61 - y) > y + 1, so rows 0 to 40 take
      // image b and rows 41 to 60 take image a; for example, at y = 40 it is 42 against 41.
      wb[i] = static_cast<uint16_t>(2 * (h - y));
    }
  writeLevel(list[0].name, 0, a, w, h);
  writeLevel(list[1].name, 0, b, w, h);
  writeMap(list[0].name, WEIGHT_CONTRAST, 0, wa, w, h);
  writeMap(list[1].name, WEIGHT_CONTRAST, 0, wb, w, h);
  const std::vector<WorkPixel> avg = combine(list, COMBINE_AVERAGE, w, h);
  const std::vector<WorkPixel> max = combine(list, COMBINE_MAXIMUM, w, h);
  for (size_t i = 0; i < a.size(); ++i) {
    // The expected values use 64-bit sums and C++ integer division, which truncates toward zero
    // like the engine's average.
    const int64_t W = wa[i] + wb[i];
    ASSERT_EQ(avg[i].r, (int64_t{wa[i]} * a[i].r + int64_t{wb[i]} * b[i].r) / W) << i;
    ASSERT_EQ(avg[i].g, (int64_t{wa[i]} * a[i].g + int64_t{wb[i]} * b[i].g) / W) << i;
    // Image a's blue is always 0, so only b's term remains.
    ASSERT_EQ(avg[i].b, (int64_t{wb[i]} * 100) / W) << i;
    // On a tie, a would win (first image), but these weights never tie.
    const WorkPixel& winner = wb[i] > wa[i] ? b[i] : a[i];
    ASSERT_EQ(max[i].r, winner.r) << i;
  }
}

TEST_F(CombineLevel, VerboseLineNamesLevelSizeWeightsAndMode) {
  settings_.diagnostics.verbosity = 2;
  ImageList list = makeList(1, 9, 5);
  // Level 1 of a 9 x 5 canvas is 5 x 3.
  writeLevel(list[0].name, 1, constantImage(5, 3, 1, 1, 1), 5, 3);
  writeMap(list[0].name, WEIGHT_CONTRAST, 1, std::vector<uint16_t>(15, 1), 5, 3);
  // out is sized for the level (5 x 3 = 15 pixels), not for the 9 x 5 canvas.
  std::vector<WorkPixel> out(15);
  testing::internal::CaptureStdout();
  combineLevel(settings_, list, 1, 1.0f, 0.0f, 0.0f, COMBINE_HYBRID, out.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Combining 1 images at level 1 (5 x 3), C/E/S wgts=1.00,0.00,0.00, lapl mode=Hybrid\n");
}

TEST_F(CombineLevel, LevelFileOfWrongSizeEndsTheRun) {
  ImageList list = makeList(1, 4, 4);
  // The level file has 3 rows, while the 4 x 4 canvas makes level 0 four rows tall.
  writeLevel(list[0].name, 0, constantImage(4, 3, 1, 1, 1), 4, 3);
  writeMap(list[0].name, WEIGHT_CONTRAST, 0, std::vector<uint16_t>(16, 1), 4, 4);
  std::vector<WorkPixel> out(16);
  // The check expects exit code 1 and a message that matches the regular expression.
  EXPECT_ENGINE_ERROR(
      combineLevel(settings_, list, 0, 1.0f, 0.0f, 0.0f, COMBINE_AVERAGE, out.data()), 1,
      "Fatal Error: Level file .* does not match a 4 x 4 level");
}

TEST_F(CombineLevel, MissingWeightMapEndsTheRun) {
  ImageList list = makeList(1, 2, 2);
  // No weight map is written, so opening image a's contrast map for reading fails and ends the
  // run.
  writeLevel(list[0].name, 0, constantImage(2, 2, 1, 1, 1), 2, 2);
  std::vector<WorkPixel> out(4);
  EXPECT_ENGINE_ERROR(
      combineLevel(settings_, list, 0, 1.0f, 0.0f, 0.0f, COMBINE_AVERAGE, out.data()), 1,
      "Cannot open TIFF file for r: .*a00_c_");
}

// Noise step of mode 1 ----------------------------------------------------

class CombineNoiseStep : public CombineLevel {
 protected:
  CombineNoiseStep() {
    // Noise reduction only acts with duringFusion set and colour space 1; with levels set to 1 it
    // covers level 0, where these tests combine.
    settings_.noise.duringFusion = true;
    settings_.colorspace = 1;
    settings_.noise.lumaThreshold = 0.1f;   // 192 working levels
    settings_.noise.colorThreshold = 0.1f;
    settings_.noise.lumaFactor = 0.25f;
    settings_.noise.colorFactor = 0.5f;
    settings_.noise.lumaLevels = 1;
    settings_.noise.colorLevels = 1;
  }
  // Image 0 always wins (weight 2 against 1); pixel 0 has small details,
  // pixel 1 large ones, pixel 2 is covered by image 1 only, pixel 3 by none.
  ImageList fourPixels() {
    ImageList list = makeList(2, 4, 1);
    writeLevel(list[0].name, 0,
               {{100, 100, -100, ALPHA_OPAQUE}, {1000, 1000, 1000, ALPHA_OPAQUE},
                {0, 0, 0, 0}, {0, 0, 0, 0}}, 4, 1);
    writeLevel(list[1].name, 0,
               {{-21, 21, 60, ALPHA_OPAQUE}, {0, 0, 0, ALPHA_OPAQUE},
                {50, 50, 50, ALPHA_OPAQUE}, {0, 0, 0, 0}}, 4, 1);
    writeMap(list[0].name, WEIGHT_CONTRAST, 0, {2, 2, 2, 2}, 4, 1);
    writeMap(list[1].name, WEIGHT_CONTRAST, 0, {1, 1, 1, 1}, 4, 1);
    return list;
  }
};

TEST_F(CombineNoiseStep, SmallDetailsPulledTowardMean) {
  ImageList list = fourPixels();
  // In maximum mode image 0 wins every pixel it covers; image 1 only matters through the mean.
  std::vector<WorkPixel> out = combine(list, COMBINE_MAXIMUM, 4, 1);
  // Means: r (100 - 21) / 2 = 39, g (100 + 21) / 2 = 60, b (-100 + 60) / 2 = -20.
  // g = 60 x 0.75 + 100 x 0.25 = 70; r = 39 x 0.5 + 100 x 0.5 = 69.5 -> 69;
  // b = -20 x 0.5 - 100 x 0.5 = -60.
  expectPixel(out[0], 69, 70, -60, ALPHA_OPAQUE);
  // Here the winner lies 500 from the two-image mean, far beyond the 192-level threshold, while
  // pixel 0's channels lie at most 80 from theirs.
  expectPixel(out[1], 1000, 1000, 1000, ALPHA_OPAQUE);  // large details kept
  // Single image: the mean is the pixel itself.
  expectPixel(out[2], 50, 50, 50, ALPHA_OPAQUE);
  // Pixel 3 is covered by neither image, so it stays empty, and noise reduction leaves it so.
  expectPixel(out[3], 0, 0, 0, 0);
  EXPECT_EQ(output_, "");  // the NR line needs verbosity
}

TEST_F(CombineNoiseStep, PercentagesOfFilledPixelsAtVerbosityOne) {
  settings_.diagnostics.verbosity = 1;
  ImageList list = fourPixels();
  combine(list, COMBINE_MAXIMUM, 4, 1);
  // 3 pixels filled; pixels 0 and 2 reduced in luma and colour.
  EXPECT_EQ(output_, "NR (luma, color) = 66.7%, 66.7%\n");
}

TEST_F(CombineNoiseStep, InactiveOutsideItsLevelsModeOrColourSpace) {
  ImageList list = fourPixels();
  // Levels 0 keeps the step out of level 0; the NR line is still printed, with 0.0% for both.
  settings_.noise.lumaLevels = 0;
  settings_.noise.colorLevels = 0;
  settings_.diagnostics.verbosity = 1;
  std::vector<WorkPixel> out = combine(list, COMBINE_MAXIMUM, 4, 1);
  expectPixel(out[0], 100, 100, -100, ALPHA_OPAQUE);
  EXPECT_EQ(output_, "NR (luma, color) = 0.0%, 0.0%\n");

  settings_.noise.lumaLevels = 1;
  settings_.noise.colorLevels = 1;
  // In colour space 0 the step does not run at all and prints nothing, even at verbosity 1.
  settings_.colorspace = 0;
  out = combine(list, COMBINE_MAXIMUM, 4, 1);
  expectPixel(out[0], 100, 100, -100, ALPHA_OPAQUE);
  EXPECT_EQ(output_, "");

  settings_.colorspace = 1;
  // With duringFusion off the winner is also kept unchanged.
  settings_.noise.duringFusion = false;
  out = combine(list, COMBINE_MAXIMUM, 4, 1);
  expectPixel(out[0], 100, 100, -100, ALPHA_OPAQUE);
}

TEST_F(CombineNoiseStep, OnlyLumaWhenColourThresholdIsZero) {
  settings_.noise.colorThreshold = 0.0f;
  ImageList list = fourPixels();
  std::vector<WorkPixel> out = combine(list, COMBINE_MAXIMUM, 4, 1);
  // In colour space 1, g is pulled by the luma factor and r and b by the colour factor, so a
  // colour threshold of 0 leaves r and b at the winner's values.
  expectPixel(out[0], 100, 70, -100, ALPHA_OPAQUE);
}

// Negative weights ---------------------------------------------------------

TEST(NegativeWeights, CountAsZero) {
  // Any weight at or below zero becomes 0, which is why combineLevel skips reading its map.
  EXPECT_EQ(effectiveWeight(-0.25f), 0.0f);
  EXPECT_EQ(effectiveWeight(0.25f), 0.25f);
}

}  // namespace
