// Noise reduction: smoothing of one detail level and the whole
// decompose-smooth-rebuild cycle with its parked temporary files.
#include "engine/fusion/noise_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/base/run_folder.h"
#include "engine/base/temp_files.h"
#include "engine/imaging/ycc.h"

#include "tests/engine/blend_fixture.h"
#include "tests/support/test_support.h"

namespace {

using blendfixture::constantImage;

class NoiseReduction : public testing::Test {
 protected:
  // tmp_ is declared before state_, so it is built first and its path exists when state_ receives
  // it; reordering the two members would hand state_ a folder not yet made. Factors of 0 make
  // smoothing replace a detail by its window mean outright.
  NoiseReduction() : state_(tmp_.path()) {
    noise_.radius = 2;
    noise_.lumaFactor = 0.0f;
    noise_.colorFactor = 0.0f;
    noise_.lumaLevels = 2;
    noise_.colorLevels = 3;
  }
  // reduceNoise and smoothDetailLevel with the test's settings (no wrap,
  // level files as a run without -d writes them).
  void denoise(std::vector<WorkPixel>& px, int w, int h, float luma, float color) {
    // PyramidSettings is passed default-built. colorspace_ and verbosity_ are read at call time,
    // so a test sets them before calling.
    reduceNoise(px.data(), w, h, luma, color, noise_, PyramidSettings{}, colorspace_, verbosity_);
  }
  void smooth(std::vector<WorkPixel>& px, int w, int h, float luma, float color) {
    // Works on one level in place. The tests feed raw detail values, with g treated as luma and r
    // and b as chroma, as the reference below also treats them.
    smoothDetailLevel(px.data(), w, h, luma, color, noise_, verbosity_);
  }
  // Runs f with standard output captured and returns the output.
  template <typename F>
  std::string captured(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
  // Scans the run folder for any name holding orvane_nr_tmp; true means a run left a parked level
  // file behind.
  bool parkedFilesLeft() {
    for (const std::string& n : blendfixture::filesIn(getRunDir()))
      if (n.find("orvane_nr_tmp") != std::string::npos) return true;
    return false;
  }

  testsupport::TempDir tmp_;
  blendfixture::ScopedEngineState state_;
  NoiseSettings noise_;
  int colorspace_ = 0;
  int verbosity_ = 0;
};

// A noisy RGB test picture: smooth gradient plus random noise.
std::vector<WorkPixel> noisyPicture(int width, int height, int amplitude, unsigned seed) {
  // A fixed seed makes each picture the same on every run, so a failure repeats. With width 64 and
  // amplitude 400, red peaks at 4000 + 40 x 63 + 400 = 6920, well inside int16_t.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-amplitude, amplitude);
  std::vector<WorkPixel> px(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      WorkPixel& p = px[static_cast<size_t>(y) * width + x];
      p.r = static_cast<int16_t>(4000 + 40 * x + noise(rng));
      p.g = static_cast<int16_t>(6000 + 30 * y + noise(rng));
      p.b = static_cast<int16_t>(8000 + noise(rng));
      p.a = ALPHA_OPAQUE;
    }
  return px;
}

// The picture after RGB -> YCC -> RGB alone: what reduceNoise gives when
// it smooths nothing.
std::vector<WorkPixel> colourRoundTrip(std::vector<WorkPixel> px, int width, int height) {
  // Any output of the two conversions is captured and dropped so that it cannot mix into a test's
  // expected text.
  testing::internal::CaptureStdout();
  rgbToYcc(px.data(), width, height, 0);
  yccToRgb(px.data(), width, height, 0);
  testing::internal::GetCapturedStdout();
  return px;
}

TEST_F(NoiseReduction, ZeroThresholdsChangeOnlyByColourConversionRounding) {
  const int w = 37, h = 29;
  std::vector<WorkPixel> px = noisyPicture(w, h, 300, 1);
  // The expectation is the colour round trip alone, so zero thresholds may differ from the input
  // only by conversion rounding.
  const std::vector<WorkPixel> expected = colourRoundTrip(px, w, h);
  captured([&] { denoise(px, w, h, 0.0f, 0.0f); });
  for (size_t i = 0; i < px.size(); ++i) {
    ASSERT_EQ(px[i].r, expected[i].r) << "pixel " << i;
    ASSERT_EQ(px[i].g, expected[i].g) << "pixel " << i;
    ASSERT_EQ(px[i].b, expected[i].b) << "pixel " << i;
    ASSERT_EQ(px[i].a, expected[i].a) << "pixel " << i;
  }
  EXPECT_FALSE(parkedFilesLeft());
}

TEST_F(NoiseReduction, ZeroThresholdsInYccReturnTheImageExactly) {
  // With colorspace 1 the picture must come back bit for bit, with no conversion rounding to allow
  // for.
  colorspace_ = 1;
  const int w = 40, h = 21;
  std::vector<WorkPixel> px = noisyPicture(w, h, 300, 2);
  const std::vector<WorkPixel> before = px;
  captured([&] { denoise(px, w, h, 0.0f, 0.0f); });
  for (size_t i = 0; i < px.size(); ++i) {
    ASSERT_EQ(px[i].r, before[i].r);
    ASSERT_EQ(px[i].g, before[i].g);
    ASSERT_EQ(px[i].b, before[i].b);
  }
  EXPECT_FALSE(parkedFilesLeft());
}

TEST_F(NoiseReduction, LargeThresholdsReduceNoiseAndLeaveNoFiles) {
  const int w = 64, h = 48;
  std::vector<WorkPixel> px = noisyPicture(w, h, 400, 3);
  const std::vector<WorkPixel> before = px;
  // Roughness: sum of squared differences between horizontal neighbours
  // away from the border.
  auto roughness = [&](const std::vector<WorkPixel>& img) {
    double sum = 0;
    for (int y = 4; y < h - 4; ++y)
      for (int x = 4; x < w - 5; ++x) {
        const int d = img[static_cast<size_t>(y) * w + x + 1].g - img[static_cast<size_t>(y) * w + x].g;
        sum += static_cast<double>(d) * d;
      }
    return sum;
  };
  captured([&] { denoise(px, w, h, 2.0f, 2.0f); });
  // Thresholds of 2 against noise of up to 400 must at least halve the green roughness.
  EXPECT_LT(roughness(px), roughness(before) / 2);
  EXPECT_FALSE(parkedFilesLeft());
}

TEST_F(NoiseReduction, ProgressLinesShowOneDotPerLevel) {
  const int w = 30, h = 30;
  std::vector<WorkPixel> px = constantImage(w, h, 5000, 5000, 5000);
  const std::string out = captured([&] { denoise(px, w, h, 1.0f, 1.0f); });
  // At verbosity 0 only the two phase lines appear, with no per-level summaries.
  EXPECT_EQ(out, "Analyzing noise...\nReducing noise...\n");
}

TEST_F(NoiseReduction, VerboseRunPrintsSettingsAndPerLevelSummaries) {
  verbosity_ = 2;
  colorspace_ = 1;  // no "RGB -> YCC" lines in between
  const int w = 30, h = 30;
  std::vector<WorkPixel> px = constantImage(w, h, 8192, 5000, 8192);
  const std::string out = captured([&] { denoise(px, w, h, 0.5f, 1.5f); });
  EXPECT_EQ(out.rfind(
                "Reducing noise. L/C Thresholds=0.50,1.50,  L/C Factors=0.00,0.00,  L/C "
                "Levels=2,3,  Radius=2.\nAnalyzing noise.",
                0),
            0u)
      << out;
  // Level 2 treats chroma only: luma shows -1.00 there.
  EXPECT_NE(out.find("Noise reduction complete (0.50 -> "), std::string::npos) << out;
  EXPECT_NE(out.find("Noise reduction complete (-1.00 -> 0.00% / 1.50 -> "), std::string::npos)
      << out;
}

TEST_F(NoiseReduction, LevelCountsOfZeroOnlyConvertColours) {
  noise_.lumaLevels = 0;
  noise_.colorLevels = 0;
  const int w = 9, h = 7;
  std::vector<WorkPixel> px = noisyPicture(w, h, 200, 4);
  const std::vector<WorkPixel> expected = colourRoundTrip(px, w, h);
  // Even thresholds of 5 change nothing here beyond the colour round trip, since no level is
  // smoothed.
  captured([&] { denoise(px, w, h, 5.0f, 5.0f); });
  for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(px[i].g, expected[i].g);
}

// smoothDetailLevel ------------------------------------------------------

TEST_F(NoiseReduction, SmoothingReplacesDetailByWindowMeanWithFactorZero) {
  // 5 x 5 level, radius 2: only the centre pixel is visited.
  const int w = 5, h = 5;
  std::vector<WorkPixel> px = constantImage(w, h, 0, 0, 0);
  for (size_t i = 0; i < px.size(); ++i) {
    px[i].g = static_cast<int16_t>(i);        // sum 300, mean 12
    px[i].r = static_cast<int16_t>(-(int)i);  // mean -12
    px[i].b = 7;
  }
  // On 5 x 5 with radius 2 the loops run from 2 to 2 in each direction, so only index 12 is
  // visited.
  smooth(px, w, h, 1.0f, 1.0f);
  EXPECT_EQ(px[12].g, 12);
  EXPECT_EQ(px[12].r, -12);
  EXPECT_EQ(px[12].b, 7);
  EXPECT_EQ(px[0].g, 0);  // border untouched
  EXPECT_EQ(px[24].g, 24);
}

TEST_F(NoiseReduction, FactorOneLeavesPixelAndFactorHalfMixes) {
  const int w = 5, h = 5;
  std::vector<WorkPixel> px = constantImage(w, h, 0, 0, 0);
  px[12].g = 100;  // window mean 100 / 25 = 4
  noise_.lumaFactor = 1.0f;
  smooth(px, w, h, 1.0f, 1.0f);
  EXPECT_EQ(px[12].g, 100);
  noise_.lumaFactor = 0.5f;
  smooth(px, w, h, 1.0f, 1.0f);
  EXPECT_EQ(px[12].g, 52);  // 0.5 x 100 + 0.5 x 4
}

TEST_F(NoiseReduction, LargeDetailInWindowKeepsPixel) {
  const int w = 5, h = 5;
  std::vector<WorkPixel> px = constantImage(w, h, 0, 10, 0);
  // Pixel 0 lies in the centre's 5 x 5 window; were it averaged in, green would become (2000 + 24
  // x 10) / 25 = 89, so one over-limit sample blocks the whole luma smoothing.
  px[0].g = 2000;  // beyond the limit of 1 x 1920, in the corner of the window
  smooth(px, w, h, 1.0f, 1.0f);
  EXPECT_EQ(px[12].g, 10);
}

TEST_F(NoiseReduction, NegativeThresholdSwitchesComponentOff) {
  const int w = 5, h = 5;
  std::vector<WorkPixel> px = constantImage(w, h, 0, 0, 0);
  px[12].g = 100;
  px[12].r = 100;
  // A negative threshold gives a negative limit that every absolute value exceeds, so that
  // component is never smoothed.
  smooth(px, w, h, -1.0f, 1.0f);
  EXPECT_EQ(px[12].g, 100);  // luma off
  EXPECT_EQ(px[12].r, 4);    // chroma smoothed
}

TEST_F(NoiseReduction, VisitIsInPlaceInRasterOrder) {
  // Radius 1 on a 4 x 3 level: pixels (1,1) and (2,1) are visited in that
  // order, and the second window already sees the smoothed first pixel.
  noise_.radius = 1;
  const int w = 4, h = 3;
  std::vector<WorkPixel> px = constantImage(w, h, 0, 0, 0);
  px[1 * w + 1].g = 90;  // (1,1): mean 90 / 9 = 10
  smooth(px, w, h, 1.0f, 1.0f);
  EXPECT_EQ(px[1 * w + 1].g, 10);
  // (2,1) window holds the smoothed 10: mean 10 / 9 = 1.
  EXPECT_EQ(px[1 * w + 2].g, 1);
}

// Straightforward form of the smoothing: every window summed afresh, in
// raster order, in place.
void smoothByFullWindows(std::vector<WorkPixel>& px, int width, int height, int lumaLimit,
                         int chromaLimit, int radius, float lumaFactor, float colorFactor) {
  // Mixes the pixel's own value and the mean by factor, and the cast truncates toward zero: factor
  // 0.5, own 100, mean 4 gives 52.
  auto pull = [](int own, long long mean, float factor) {
    return static_cast<int16_t>(static_cast<double>(factor) * own + (1.0 - factor) * mean);
  };
  for (int y = radius; y < height - radius; ++y)
    for (int x = radius; x < width - radius; ++x) {
      WorkPixel& c = px[static_cast<size_t>(y) * width + x];
      // Uncovered centres are skipped and uncovered neighbours are neither summed nor counted;
      // since the centre itself is covered, k is at least 1 and the divisions below never divide
      // by zero.
      if (c.a == 0) continue;
      long long k = 0, g = 0, r = 0, b = 0, lumaOver = 0, chromaOver = 0;
      for (int wy = y - radius; wy <= y + radius; ++wy)
        for (int wx = x - radius; wx <= x + radius; ++wx) {
          const WorkPixel& p = px[static_cast<size_t>(wy) * width + wx];
          if (p.a == 0) continue;
          ++k;
          g += p.g;
          r += p.r;
          b += p.b;
          // One luma sample above its limit keeps the centre's g; one sample whose larger chroma
          // magnitude is above the chroma limit keeps both r and b.
          lumaOver += std::abs(p.g) > lumaLimit;
          chromaOver += std::max(std::abs(p.r), std::abs(p.b)) > chromaLimit;
        }
      // Integer division truncates toward zero, so a mean of -7.6 becomes -7. Writing into c in
      // place lets later windows see this smoothed value, matching the engine's raster-order
      // behaviour.
      if (chromaOver == 0) {
        c.r = pull(c.r, r / k, colorFactor);
        c.b = pull(c.b, b / k, colorFactor);
      }
      if (lumaOver == 0) c.g = pull(c.g, g / k, lumaFactor);
    }
}

TEST_F(NoiseReduction, SmoothingMatchesFullWindowSums) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> detail(-150, 150);
  struct Case {
    int width, height, radius;
    float luma, color, lumaFactor, colorFactor;
  };
  for (const Case& c : {Case{23, 17, 2, 0.2f, 0.3f, 0.0f, 0.0f},
                        Case{31, 12, 1, 0.3f, 0.1f, 0.5f, 0.25f},
                        Case{19, 19, 3, 0.35f, 0.35f, 0.1f, 0.9f},
                        Case{9, 30, 0, 0.1f, -1.0f, 0.3f, 0.3f},
                        Case{40, 8, 2, -1.0f, 0.25f, 0.0f, 0.6f}}) {
    std::vector<WorkPixel> px(static_cast<size_t>(c.width) * c.height);
    for (WorkPixel& p : px) {
      // Mostly small details with some large ones and some holes.
      const int scale = rng() % 60 == 0 ? 15 : 1;
      p = WorkPixel{static_cast<int16_t>(detail(rng) * scale), static_cast<int16_t>(detail(rng) * scale),
                    static_cast<int16_t>(detail(rng) * scale),
                    static_cast<int16_t>(rng() % 9 == 0 ? 0 : ALPHA_OPAQUE)};
    }
    const std::vector<WorkPixel> original = px;
    std::vector<WorkPixel> expected = px;
    // Limits are the thresholds times 1920, truncated; the engine's limit is expected to match
    // this exactly.
    smoothByFullWindows(expected, c.width, c.height, static_cast<int>(c.luma * 1920),
                        static_cast<int>(c.color * 1920), c.radius, c.lumaFactor, c.colorFactor);
    noise_.radius = c.radius;
    noise_.lumaFactor = c.lumaFactor;
    noise_.colorFactor = c.colorFactor;
    smooth(px, c.width, c.height, c.luma, c.color);
    int changed = 0;
    for (size_t i = 0; i < px.size(); ++i) {
      ASSERT_EQ(px[i].g, expected[i].g) << c.width << "x" << c.height << " pixel " << i;
      ASSERT_EQ(px[i].r, expected[i].r) << c.width << "x" << c.height << " pixel " << i;
      ASSERT_EQ(px[i].b, expected[i].b) << c.width << "x" << c.height << " pixel " << i;
      // Only g and r changes are counted; b moves together with r under the same chroma test.
      changed += px[i].g != original[i].g || px[i].r != original[i].r;
    }
    // With radius 0 the window mean is the pixel itself.
    if (c.radius > 0) {
      // Guards the case itself: a random set that smoothed nothing would let any implementation
      // pass.
      EXPECT_GT(changed, 0) << "the case smooths nothing";
    }
  }
}

TEST_F(NoiseReduction, UncoveredPixelsNeitherVisitedNorCounted) {
  noise_.radius = 1;
  const int w = 3, h = 3;
  std::vector<WorkPixel> px = constantImage(w, h, 0, 0, 0);
  // Every pixel is uncovered except the centre restored next, so its window holds just itself.
  for (WorkPixel& p : px) p.a = 0;
  px[4] = WorkPixel{0, 50, 0, ALPHA_OPAQUE};
  px[0] = WorkPixel{0, 1000, 0, 0};  // ignored: alpha 0
  smooth(px, w, h, 1.0f, 1.0f);
  EXPECT_EQ(px[4].g, 50);  // only itself in the window: mean 50
  px[4].a = 0;
  px[4].g = 77;
  // An uncovered centre is skipped entirely and keeps its value.
  smooth(px, w, h, 1.0f, 1.0f);
  EXPECT_EQ(px[4].g, 77);
}

TEST_F(NoiseReduction, SmallLevelsAreNotSmoothedAndSummaryShowsPercentages) {
  verbosity_ = 2;
  const int w = 4, h = 4;  // not wider than 2 x radius
  std::vector<WorkPixel> px = constantImage(w, h, 0, 5, 0);
  // On 4 x 4 with radius 2 the row loop starts at 2 and must stay below 2, so no pixel is visited
  // and both shares print 0.00%.
  std::string out = captured([&] { smooth(px, w, h, 1.0f, -1.0f); });
  EXPECT_EQ(out, "Noise reduction complete (1.00 -> 0.00% / -1.00 -> 0.00%)...\n");
  EXPECT_EQ(px[5].g, 5);

  // Radius 2 on 10 x 5 visits x from 2 to 7 in row 2 only, 6 pixels of 50, hence 12.00% for each
  // component.
  std::vector<WorkPixel> big = constantImage(10, 5, 0, 0, 0);
  out = captured([&] { smooth(big, 10, 5, 1.0f, 1.0f); });
  // 6 x 1 visited pixels of 50.
  EXPECT_EQ(out, "Noise reduction complete (1.00 -> 12.00% / 1.00 -> 12.00%)...\n");
}

}  // namespace
