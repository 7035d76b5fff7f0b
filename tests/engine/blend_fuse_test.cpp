// Fusion of a whole image list: console lines, exposure-blended top levels,
// preservation after each collapse step, finishing steps, debug files and
// the written result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/run_folder.h"
#include "engine/base/temp_files.h"
#include "engine/fusion/blend.h"
#include "engine/fusion/image_list.h"
#include "engine/fusion/laplacian_pyramid.h"
#include "engine/fusion/weight_curve.h"
#include "engine/imaging/ycc.h"
#include "engine/io/tiff_io.h"

#include "tests/engine/blend_fixture.h"
#include "tests/support/test_support.h"

namespace {

using blendfixture::analyzeSynthetic;
using blendfixture::constantImage;

// The same LEVELS goes to the analysis and to fuseImages, so every level file the fusion opens, 0
// through 3, has been written; level 3 is the top, where exposure blending starts.
constexpr int W = 24, H = 20, LEVELS = 4;  // levels 24x20, 12x10, 6x5, 3x3

// Every test gets its own TempDir; because state_ is declared after tmp_, it is built after it and
// points TMPDIR there for the whole test, so the engine's temporary files and debug dumps land
// inside it.
class FuseImages : public testing::Test {
 protected:
  FuseImages() : state_(tmp_.path()) {
    // The defaults switch off whatever would add console lines or files (verbosity, exposure
    // blending, debug dumps, noise reduction), so each test turns on only what it checks.
    settings_.diagnostics.verbosity = 0;
    settings_.colorspace = 0;
    settings_.exposureBlendLevels = 0;
    settings_.diagnostics.debugFiles = false;
    settings_.noise.atEnd = false;
    settings_.noise.duringFusion = false;
    settings_.outputBits = 8;
    // outputName only steers choices such as the JPEG bit depth checked below; fuse passes
    // outputPath() as the file actually written.
    settings_.outputName = tmp_.file("result.tif");
    // The canvas is exactly one image, since analyse writes every image at canvas size W x H.
    settings_.canvas = Region{0, 0, W, H};
    // Contrast-only average weights; this call also builds tables_ before the first analyse.
    setWeights(1.0f, 0.0f, 0.0f, COMBINE_AVERAGE);
  }

  // Both iterations use these weights, so the analysis writes their maps.
  void setWeights(float contrast, float exposure, float saturation, int mode) {
    // IterationSettings takes exposure, contrast, saturation, mode in that order, unlike this
    // function's parameters.
    for (IterationSettings& it : settings_.iteration) it = {exposure, contrast, saturation, mode};
    // Rebuilt on each call so that analyse, run afterwards, uses tables of the current gamma and
    // curve.
    tables_ = buildExposureTables(settings_.gamma, settings_.curve);
  }

  // Analyses the images (canvas size each) as the analysis pass would.
  ImageList analyse(const std::vector<std::vector<WorkPixel>>& images) {
    ImageList list = createImageList(static_cast<int>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
      // Image i is named after the letter 'a' + i in the temp folder, e.g. the second image
      // becomes <tmp>/b.tif; its level and weight-map file names derive from it.
      const std::string name = tmp_.file(std::string(1, static_cast<char>('a' + i)) + ".tif");
      // The image joins the list before its files are written; list order is the order of the
      // console lines.
      addImage(list, name, KIND_INPUT, SCALE_FULL);
      analyzeSynthetic(settings_, tables_, name, images[i], W, H, LEVELS);
    }
    return list;
  }

  // Passes the weights of iteration 1, which setWeights made equal to iteration 0, while the mode
  // comes from the caller; stdout is captured so tests can compare console lines.
  std::string fuse(const ImageList& list, int mode, bool levels = false) {
    const IterationSettings& it = settings_.iteration[1];
    testing::internal::CaptureStdout();
    fuseImages(settings_, list, LEVELS, it.contrastWeight, it.exposureWeight,
               it.saturationWeight, mode, outputPath(), levels);
    return testing::internal::GetCapturedStdout();
  }

  std::string outputPath() const { return tmp_.file("out.tif"); }

  // Reads a written image: pixels as 16-bit samples (8-bit files widened).
  std::vector<uint16_t> readOutput(const std::string& path, int* bits) {
    // The bit depth comes from the file header, read through a tracked handle that is closed
    // before the pixels are read.
    TIFF* t = openTrackedTiff(path, "r");
    *bits = tiffBitsPerSample(t);
    closeTrackedTiff(t);
    // Eight bytes per pixel hold four 16-bit samples; an 8-bit file fills only the first W*H*4
    // bytes.
    std::vector<uint8_t> raw(static_cast<size_t>(W) * H * 8);
    readTiffImage(path, raw.data(), nullptr, nullptr);
    std::vector<uint16_t> samples(static_cast<size_t>(W) * H * 4);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = *bits == 16 ? reinterpret_cast<const uint16_t*>(raw.data())[i] : raw[i];
    return samples;
  }

  // A combined level as fuseImages leaves it with -d ("avg_lapl").
  std::vector<WorkPixel> debugLevel(int level) {
    // levelSize gives the dimensions of the dump, e.g. 3x3 = 9 pixels for level 3.
    const LevelDims d = levelSize(W, H, level);
    std::vector<WorkPixel> px(static_cast<size_t>(d.width) * d.height);
    readTiffImage(makeTempName("avg_lapl", "l", level), px.data(), nullptr, nullptr);
    return px;
  }

  // Recomputes one combined level straight from the level and weight files with the given weights
  // and mode (saturation 0), as a reference for the dumps; its console output is discarded.
  std::vector<WorkPixel> combined(const ImageList& list, int level, float c, float e, int mode) {
    const LevelDims d = levelSize(W, H, level);
    std::vector<WorkPixel> px(static_cast<size_t>(d.width) * d.height);
    testing::internal::CaptureStdout();
    combineLevel(settings_, list, level, c, e, 0.0f, mode, px.data());
    testing::internal::GetCapturedStdout();
    return px;
  }

  testsupport::TempDir tmp_;
  blendfixture::ScopedEngineState state_;
  FusionSettings settings_;
  ExposureTables tables_;
};

// Two pictures with different structure, so that the combination modes
// give different levels.
std::vector<WorkPixel> stripes(int phase, int base) {
  std::vector<WorkPixel> px(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Stripes three columns wide add 6000 on every other stripe, shifted by phase, plus 50 per
      // row: phase 0, base 1000 at (3, 2) gives 1000 + 6000 + 100 = 7100, so g = 6550 and b =
      // 9283.
      const int v = base + (((x + phase) / 3) % 2) * 6000 + y * 50;
      px[static_cast<size_t>(y) * W + x] =
          WorkPixel{static_cast<int16_t>(v), static_cast<int16_t>(v / 2 + 3000),
                    static_cast<int16_t>(16383 - v), ALPHA_OPAQUE};
    }
  return px;
}

// Levels of different sizes compare unequal, as the four-iterator std::equal checks the lengths.
bool sameLevel(const std::vector<WorkPixel>& a, const std::vector<WorkPixel>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const WorkPixel& p, const WorkPixel& q) {
    return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
  });
}

// The collapse sequence with every "Constrain" block folded to "C".
std::string foldConstrainLines(std::string s) {
  struct Fold {
    const char* start;
    const char* replacement;
  };
  // First every "Channel " line is dropped with its line end, then each "Constrain: " line becomes
  // "C"; text before the match on the same line stays, so "3.Constrain: x\n.Constrain: y\n" folds
  // to "3.C.C".
  for (const Fold& f : {Fold{"Channel ", ""}, Fold{"Constrain: ", "C"}}) {
    for (size_t at = s.find(f.start); at != std::string::npos; at = s.find(f.start, at)) {
      const size_t end = s.find('\n', at);
      // Without a following newline the rest of the string is replaced.
      s.replace(at, end == std::string::npos ? std::string::npos : end + 1 - at, f.replacement);
    }
  }
  return s;
}

TEST_F(FuseImages, ConsoleShapeForThreeImagesAndFourLevels) {
  ImageList list = analyse({constantImage(W, H, 1000, 1000, 1000),
                            constantImage(W, H, 5000, 5000, 5000),
                            constantImage(W, H, 9000, 9000, 9000)});
  // Exposure is printed divided by 64 with two decimals, so 800 shows as 12.50; the other images
  // show 0.00.
  list[1].exposure = 64.0 * 12.5;
  const std::string out = fuse(list, COMBINE_AVERAGE);
  // With verbosity 0 only the per-image lines and the stage lines appear.
  EXPECT_EQ(out, "Fusing 3 images:\n"
                 "  " + list[0].name + ", exposure=0.00\n"
                 "  " + list[1].name + ", exposure=12.50\n"
                 "  " + list[2].name + ", exposure=0.00\n"
                 "Collapsing....\n"
                 "Finalizing...\n"
                 "Writing " + outputPath() + "\n");
  EXPECT_TRUE(testsupport::pathExists(outputPath()));
}

TEST_F(FuseImages, MaximumModeExposureBlendsTopLevelAndConstrainsAfterEachStep) {
  setWeights(1.0f, 0.0f, 0.0f, COMBINE_MAXIMUM);
  // Set before analyse so weightMapNeeded also asks for the exposure maps of the top level, though
  // the exposure weight is 0.
  settings_.exposureBlendLevels = 1;
  settings_.diagnostics.verbosity = 1;
  // Debug files make fuseImages dump each combined level as avg_lapl for the comparisons below.
  settings_.diagnostics.debugFiles = true;
  ImageList list = analyse({stripes(0, 1000), stripes(2, 4000)});
  const std::string out = fuse(list, COMBINE_MAXIMUM);

  // Only the part from "Collapsing" on is compared; a constrain step follows the blended top
  // level, each later collapse step and finalizing.
  const std::string tail = foldConstrainLines(out.substr(out.find("Collapsing")));
  EXPECT_EQ(tail, "Collapsing.Exposure blending level: 3.C.C.C\nFinalizing...\nCWriting " +
                      outputPath() + "\n");
  // Level 3 is the exposure-weighted average, the others the maximum.
  EXPECT_TRUE(sameLevel(debugLevel(3), combined(list, 3, 0.0f, 1.0f, COMBINE_AVERAGE)));
  // It must also differ from the maximum combination, or the first check would prove nothing.
  EXPECT_FALSE(sameLevel(debugLevel(3), combined(list, 3, 1.0f, 0.0f, COMBINE_MAXIMUM)));
  // Level 2, below the blended levels, keeps the maximum mode.
  EXPECT_TRUE(sameLevel(debugLevel(2), combined(list, 2, 1.0f, 0.0f, COMBINE_MAXIMUM)));
}

TEST_F(FuseImages, AverageModeIgnoresExposureBlendLevels) {
  settings_.exposureBlendLevels = 1;
  settings_.diagnostics.verbosity = 1;
  settings_.diagnostics.debugFiles = true;
  ImageList list = analyse({stripes(0, 1000), stripes(2, 4000)});
  // The exposure maps of the top level exist but must not be needed.
  for (int i = 0; i < list.count(); ++i)
    std::remove(weightMapName(list[i].name, WEIGHT_EXPOSURE, 3).c_str());
  // Average mode must still finish, printing no blending or constrain lines, and level 3 is the
  // plain contrast-weighted average.
  const std::string out = fuse(list, COMBINE_AVERAGE);
  EXPECT_EQ(out.find("Exposure blending"), std::string::npos);
  EXPECT_EQ(out.find("Constrain"), std::string::npos);
  EXPECT_TRUE(sameLevel(debugLevel(3), combined(list, 3, 1.0f, 0.0f, COMBINE_AVERAGE)));
}

TEST_F(FuseImages, HybridModeExposureBlendsTopLevelsWithoutConstraining) {
  setWeights(1.0f, 0.0f, 0.0f, COMBINE_HYBRID);
  // Two blended levels: the top (3) and the one below it (2).
  settings_.exposureBlendLevels = 2;
  settings_.diagnostics.verbosity = 1;
  ImageList list = analyse({stripes(0, 1000), stripes(2, 4000)});
  const std::string out = fuse(list, COMBINE_HYBRID);
  // Both levels are blended in order from the top before the remaining collapse dots, with no
  // Constrain lines in hybrid mode.
  EXPECT_NE(out.find("Collapsing.Exposure blending level: 3.Exposure blending level: 2..\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Constrain"), std::string::npos);
}

TEST_F(FuseImages, ConstantImagesGiveTheirWeightedMeanEverywhere) {
  // Exposure weight only, so every output pixel is the exposure-weighted mean of the three greys.
  setWeights(0.0f, 1.0f, 0.0f, COMBINE_AVERAGE);
  settings_.outputBits = 16;
  const int values[3] = {2000, 6000, 12000};
  ImageList list = analyse({constantImage(W, H, values[0], values[0], values[0]),
                            constantImage(W, H, values[1], values[1], values[1]),
                            constantImage(W, H, values[2], values[2], values[2])});
  fuse(list, COMBINE_AVERAGE);
  // Exposure weights of the three grey levels, as the maps hold them.
  int64_t sum = 0, weights = 0;
  for (int v : values) {
    WorkPixel p{static_cast<int16_t>(v), static_cast<int16_t>(v), static_cast<int16_t>(v),
                ALPHA_OPAQUE};
    uint16_t w = 0;
    // A one-pixel weight map gives each grey the same weight its full-size map holds.
    makeWeightMap(WEIGHT_EXPOSURE, &p, nullptr, 1, 1, &w, settings_.weightMaps(tables_));
    sum += int64_t{w} * v;
    weights += w;
  }
  // Integer division truncates, matching the truncation of out[i] / 4 below.
  const int expected = static_cast<int>(sum / weights);
  int bits = 0;
  const std::vector<uint16_t> out = readOutput(outputPath(), &bits);
  ASSERT_EQ(bits, 16);
  for (size_t i = 0; i < out.size(); i += 4) {
    // A 16-bit sample is four times the work value here, so a mean of 5000 reads back as 20000 to
    // 20003.
    ASSERT_EQ(out[i] / 4, expected) << "pixel " << i / 4;
    // Alpha is full, 65535, at every pixel.
    ASSERT_EQ(out[i + 3], 65535);
  }
}

TEST_F(FuseImages, UncoveredCanvasStaysTransparent) {
  // Both images cover only the left half of the canvas.
  std::vector<WorkPixel> a = constantImage(W, H, 8000, 8000, 8000);
  for (int y = 0; y < H; ++y)
    for (int x = W / 2; x < W; ++x) a[static_cast<size_t>(y) * W + x] = WorkPixel{0, 0, 0, 0};
  // b has the same coverage as a, with its covered pixels at 4000 instead of 8000.
  std::vector<WorkPixel> b = a;
  for (WorkPixel& p : b)
    if (p.a != 0) p = WorkPixel{4000, 4000, 4000, ALPHA_OPAQUE};
  // Each depth re-analyses under the same file names and rewrites out.tif before reading it back.
  for (int bitsWanted : {8, 16}) {
    settings_.outputBits = bitsWanted;
    ImageList list = analyse({a, b});
    fuse(list, COMBINE_AVERAGE);
    int bits = 0;
    const std::vector<uint16_t> out = readOutput(outputPath(), &bits);
    EXPECT_EQ(bits, bitsWanted);
    const int full = bits == 16 ? 65535 : 255;
    EXPECT_EQ(out[3], full);                                  // (0, 0)
    // Index of the last pixel's alpha: (19 * 24 + 23) * 4 + 3 = 1919; the next line checks its
    // green is 0 too.
    EXPECT_EQ(out[(static_cast<size_t>(H - 1) * W + W - 1) * 4 + 3], 0);  // far right
    EXPECT_EQ(out[(static_cast<size_t>(H - 1) * W + W - 1) * 4 + 1], 0);
  }
}

// The extension decides, in either letter case: 16 bits asked for x.jpg or x.JPEG still gives 8,
// while the file read back is always outputPath().
TEST_F(FuseImages, SixteenBitsOnlyWhenTheResultIsNotJpeg) {
  ImageList list = analyse({constantImage(W, H, 4000, 4000, 4000)});
  struct Case {
    int outputBits;
    const char* outputName;
    int bits;
  };
  for (const Case& c : {Case{16, "x.tif", 16}, Case{16, "x.jpg", 8}, Case{16, "x.JPEG", 8},
                        Case{8, "x.tif", 8}}) {
    settings_.outputBits = c.outputBits;
    settings_.outputName = c.outputName;
    fuse(list, COMBINE_AVERAGE);
    int bits = 0;
    readOutput(outputPath(), &bits);
    EXPECT_EQ(bits, c.bits) << c.outputName;
  }
}

TEST_F(FuseImages, YccResultIsConvertedBackWithItsMark) {
  // The image is analysed in YCC, converted here before analysis, and the result must come back as
  // RGB.
  settings_.colorspace = 1;
  std::vector<WorkPixel> img = constantImage(W, H, 3000, 9000, 12000);
  rgbToYcc(img.data(), W, H, 0);
  ImageList list = analyse({img});
  const std::string out = fuse(list, COMBINE_AVERAGE);
  // The lone dot after the Finalizing line marks the conversion back.
  EXPECT_NE(out.find("\nFinalizing...\n.Writing "), std::string::npos) << out;
  int bits = 0;
  const std::vector<uint16_t> px = readOutput(outputPath(), &bits);
  // 8-bit output is the work value divided by 64, e.g. 9000 / 64 = 140, within 1 for rounding.
  EXPECT_NEAR(px[0], 3000 / 64, 1);
  EXPECT_NEAR(px[1], 9000 / 64, 1);
  EXPECT_NEAR(px[2], 12000 / 64, 1);
}

TEST_F(FuseImages, LevelsAdjustmentOnlyWhenAsked) {
  // Black point 0.5 and weight 0.5, printed with two decimals in the line checked below.
  settings_.levelsSettings = LevelsParams{0.5f, 1.0f, 1.0f, 0.5f, 1};
  ImageList list = analyse({constantImage(W, H, 4000, 4000, 4000)});
  // Settings alone print nothing; only the levels argument of fuseImages turns the step on.
  EXPECT_EQ(fuse(list, COMBINE_AVERAGE).find("Performing levels adjustment"), std::string::npos);
  const std::string out = fuse(list, COMBINE_AVERAGE, true);
  EXPECT_NE(out.find("Finalizing...\n\nPerforming levels adjustment: bp=0.50 wp1.00 f=1.00 "
                     "w=0.50\nWriting "),
            std::string::npos)
      << out;
  int bits = 0;
  EXPECT_EQ(readOutput(outputPath(), &bits)[0], 0);  // below the black point
}

TEST_F(FuseImages, NoiseReductionAtEndNeedsAThreshold) {
  settings_.noise.atEnd = true;
  // With atEnd set but no luma threshold, no noise analysis runs.
  ImageList list = analyse({stripes(0, 1000)});
  EXPECT_EQ(fuse(list, COMBINE_AVERAGE).find("Analyzing noise"), std::string::npos);
  settings_.noise.lumaThreshold = 0.5f;
  const std::string out = fuse(list, COMBINE_AVERAGE);
  EXPECT_NE(out.find("Finalizing...\nAnalyzing noise"), std::string::npos) << out;
  // The noise step leaves none of its temporaries in the run folder.
  for (const std::string& n : blendfixture::filesIn(getRunDir()))
    EXPECT_EQ(n.find("orvane_nr_tmp"), std::string::npos) << n;
}

TEST_F(FuseImages, DebugFilesOfEveryLevel) {
  settings_.diagnostics.debugFiles = true;
  ImageList list = analyse({stripes(0, 1000), stripes(1, 2000)});
  fuse(list, COMBINE_AVERAGE);
  // Three dumps per level; only avg_lapl files use the "l" tag, the others "t".
  for (int l = 0; l < LEVELS; ++l)
    for (const char* kind : {"result_before_exp", "avg_lapl", "result"}) {
      const std::string tag = std::string(kind) == "avg_lapl" ? "l" : "t";
      EXPECT_TRUE(testsupport::pathExists(makeTempName(kind, tag, l))) << kind << " " << l;
    }
  // The dump of level 0 is the combined level itself.
  EXPECT_TRUE(sameLevel(debugLevel(0), combined(list, 0, 1.0f, 0.0f, COMBINE_AVERAGE)));
}

TEST_F(FuseImages, WithoutDebugFlagNoLevelImagesAreLeft) {
  ImageList list = analyse({stripes(0, 1000)});
  fuse(list, COMBINE_AVERAGE);
  for (const std::string& n : blendfixture::filesIn(getRunDir())) {
    EXPECT_EQ(n.find("avg_lapl"), std::string::npos) << n;
    EXPECT_EQ(n.find("result"), std::string::npos) << n;
  }
}

TEST_F(FuseImages, LevelFilesAreLeftForTheDriver) {
  ImageList list = analyse({stripes(0, 1000)});
  fuse(list, COMBINE_AVERAGE);
  // fuseImages keeps the Laplacian level files of every image; removing them is left to its
  // caller.
  for (int l = 0; l < LEVELS; ++l)
    EXPECT_TRUE(testsupport::pathExists(laplacianLevelName(list[0].name, l)));
}

}  // namespace
