// Exposure, contrast and saturation maps, which maps a level needs, the
// combined weight of an iteration, and the weight map files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/fusion/weight_curve.h"
#include "engine/fusion/weight_maps.h"
#include "engine/io/tiff_io.h"

#include "tests/support/test_support.h"

namespace {

class WeightMaps : public ::testing::Test {
 protected:
  // The single pixel is passed as both input levels, with a 1 x 1 size, so the returned value is
  // that pixel's weight.
  uint16_t weightOf(int kind, WorkPixel p) {
    uint16_t w = 0;
    makeWeightMap(kind, &p, &p, 1, 1, &w, settings_);
    return w;
  }

  // The default curve's tables; RGB, grey exposure weights, silent.
  const ExposureTables tables_ = buildExposureTables(2.2, CurveParams{});
  // Going by the test's own assignments, the first two fields are the colourspace and the exposure
  // weight mode, and the third is the default curve's table.
  WeightMapSettings settings_{0, 0, tables_.weight.data(), 0};
};

WorkPixel px(int r, int g, int b) {
  return {static_cast<int16_t>(r), static_cast<int16_t>(g), static_cast<int16_t>(b),
          ALPHA_OPAQUE};
}

TEST_F(WeightMaps, ExposureWeightFollowsTheCurveInEveryMode) {
  // Expected values are read from the same table the map uses.
  const uint16_t* curve = settings_.weightCurve;
  struct Case {
    int colorspace, mode;
    WorkPixel p;
    int expected;
  };
  // In RGB mode 0, the curve is indexed by the integer luma (30R + 59G + 11B) / 100, so pure red
  // uses entry 4914. Mode 1 averages the three channel weights, e.g. (1184 + 1184 + 65535) / 3 =
  // 22634. In YCC, only the green slot, which holds luma, matters.
  const Case cases[] = {
      {0, 0, px(8192, 8192, 8192), 65535},  // mid-grey
      {0, 0, px(0, 0, 0), 1184},            // black
      {0, 0, px(16383, 16383, 16383), 1184},
      {0, 0, px(16383, 0, 0), curve[(30 * 16383) / 100]},
      {0, 0, px(1000, 5000, 12000), curve[(30 * 1000 + 59 * 5000 + 11 * 12000) / 100]},
      {0, 1, px(16383, 0, 8192), (1184 + 1184 + 65535) / 3},
      {0, 1, px(1000, 5000, 12000), (curve[1000] + curve[5000] + curve[12000]) / 3},
      {1, 0, px(100, 8192, 16000), 65535},  // YCC: luma only
      {1, 1, px(100, 8192, 16000), 65535},
      {1, 0, px(8192, 0, 8192), 1184},
      {1, 1, px(8192, 0, 8192), 1184},
  };
  for (const Case& c : cases) {
    settings_.colorspace = c.colorspace;
    settings_.exposureWeightMode = c.mode;
    EXPECT_EQ(weightOf(WEIGHT_EXPOSURE, c.p), c.expected)
        << "colorspace " << c.colorspace << " mode " << c.mode << " pixel " << c.p.r << ","
        << c.p.g << "," << c.p.b;
  }
}

TEST_F(WeightMaps, ContrastWeightIsFourTimesTheWeightedAbsoluteDetail) {
  struct Case {
    int colorspace;
    WorkPixel p;
    int expected;
  };
  // RGB detail is (30|R| + 59|G| + 11|B|) / 100 and YCC detail is (20|Y| + 60|..| + 20|..|) / 100,
  // each truncated and then times 4. Maximum grey gives 16383 * 4 = 65532, and larger values clamp
  // to 65535.
  const Case cases[] = {
      {0, px(-100, 200, 0), 592},  // 4 * ((30*100 + 59*200) / 100)
      {0, px(0, 0, 0), 0},
      {0, px(3, 0, 0), 0},         // 90 / 100 = 0
      {1, px(-100, 200, 0), 4 * ((20 * 100 + 60 * 200) / 100)},
      {1, px(0, 0, 150), 4 * 30},
      {0, px(-32768, 32767, -32768), 65535},  // limited
      {0, px(16383, 16383, 16383), 65532},
  };
  for (const Case& c : cases) {
    settings_.colorspace = c.colorspace;
    EXPECT_EQ(weightOf(WEIGHT_CONTRAST, c.p), c.expected)
        << "colorspace " << c.colorspace << " pixel " << c.p.r << "," << c.p.g << "," << c.p.b;
  }
}

TEST_F(WeightMaps, SaturationWeightIsTheRelativeSpreadOfTheComponents) {
  struct Case {
    int colorspace;
    WorkPixel p;
    int expected;
  };
  // The weight is (max - min) * 65535 / (max + min). For (8000, 4000, 2000) that is 6000 / 10000.
  // Grey and black give 1 rather than 0.
  const Case cases[] = {
      {0, px(5000, 5000, 5000), 1},  // grey
      {0, px(0, 0, 0), 1},
      {0, px(16383, 0, 0), 65535},  // pure red
      {0, px(8000, 4000, 2000), 6000 * 65535 / 10000},
      {0, px(1, 2, 3), 2 * 65535 / 4},
      {1, px(8192, 9000, 8192), 1},  // YCC grey: no chroma
      {1, px(8192 + 4000, 6000, 8192), -1},  // checked against the RGB form below
  };
  for (const Case& c : cases) {
    settings_.colorspace = c.colorspace;
    int expected = c.expected;
    // -1 marks the case whose expected value is computed from the YCC-to-RGB conversion here.
    if (expected < 0) {
      // Y = 6000, Cr = 4000: R = 6000 + 1.402 * 4000, G = 6000 - 0.71413624 * 4000, B = 6000.
      const int r = static_cast<int>(6000 + 1.402 * 4000);
      const int g = static_cast<int>(6000 - 0.71413624 * 4000);
      // R = 11608 is the largest and G = 3143 the smallest, with B = 6000 in between, so the
      // spread is (R - G) / (R + G).
      expected = static_cast<int>((r - g) * 65535LL / (r + g));
    }
    EXPECT_EQ(weightOf(WEIGHT_SATURATION, c.p), expected)
        << "colorspace " << c.colorspace << " pixel " << c.p.r << "," << c.p.g << "," << c.p.b;
  }
}

TEST_F(WeightMaps, MapsCoverEveryPixelOfALevelInRowOrder) {
  settings_.colorspace = 1;
  const int w = 3, h = 2;
  const std::vector<WorkPixel> g = {px(8192, 0, 8192),    px(8192, 8192, 8192), px(9000, 5000, 8192),
                                    px(8192, 16383, 8192), px(7000, 4000, 9000), px(8192, 100, 8192)};
  // The map is prefilled with 12345 so that any entry left unwritten fails the comparison.
  std::vector<uint16_t> map(w * h, 12345);
  // The second level is passed as null; the saturation and exposure maps here run without it.
  makeWeightMap(WEIGHT_SATURATION, g.data(), nullptr, w, h, map.data(), settings_);
  for (int i = 0; i < w * h; ++i) {
    uint16_t one = 0;
    makeWeightMap(WEIGHT_SATURATION, &g[i], nullptr, 1, 1, &one, settings_);
    // Each pixel of the whole map must equal its own 1 x 1 result, which shows the map is laid out
    // in row order.
    EXPECT_EQ(map[i], one) << i;
  }
  // Pixel 0 has both chroma values at the 8192 centre, so it has no saturation and gets the floor
  // 1.
  EXPECT_EQ(map[0], 1);
  EXPECT_GT(map[4], 1);
  // The Gaussian level itself is left unchanged by the YCC conversion.
  EXPECT_EQ(g[2].r, 9000);
  // The exposure map uses luma from the green slot: 8192 at pixel 1 gives the peak, and 16383 at
  // pixel 3 gives the end weight.
  makeWeightMap(WEIGHT_EXPOSURE, g.data(), nullptr, w, h, map.data(), settings_);
  EXPECT_EQ(map[1], 65535);
  EXPECT_EQ(map[3], 1184);
}

TEST(CombineWeights, WeightsCountInWholeHundredths) {
  struct Case {
    float wc, we, ws;
    uint16_t c, e, s;
    int expected;
  };
  // With each weight at a third, each map counts for 33 hundredths.
  const float third = 1.0f / 3.0f;
  const Case cases[] = {
      {third, third, third, 10000, 10000, 10000, 9900},  // 33 + 33 + 33 = 99 hundredths
      {third, third, third, 65535, 65535, 65535, 99 * 65535 / 100},
      {0, 1, 0, 0, 1234, 0, 1234},
      {0.5f, 0.5f, 0, 101, 100, 7, 100},                 // (50*101 + 50*100) / 100
      {0.299f, 0.701f, 0, 1000, 1000, 0, 990},           // 29 + 70
      {0.29f, 0.71f, 0, 100, 100, 0, 100},               // 29 + 71
      {0.005f, 0, 0, 60000, 0, 0, 0},                    // less than a hundredth
      {-0.5f, 1.5f, 0, 60000, 40000, 0, 60000},          // a negative weight counts 0; limited
      {1e9f, -1e9f, 1, 1, 2, 3, 65535},                  // runaway weights stay defined
      {std::numeric_limits<float>::quiet_NaN(), 1, 0, 9, 500, 0, 500},
  };
  // Each weight is cut to whole hundredths, and negative or NaN weights count as 0. The sum of
  // hundredths times value, divided by 100, is then clamped to 65535.
  for (const Case& c : cases) {
    // out starts at 1, so a result that is never written shows as a failure.
    uint16_t out = 1;
    combineWeights(&c.c, c.wc, &c.e, c.we, &c.s, c.ws, 1, &out);
    EXPECT_EQ(out, c.expected) << c.wc << " " << c.we << " " << c.ws;
  }
}

TEST(CombineWeights, MapsOfUnusedWeightsAreNotRead) {
  // Maps with a weight of 0 or below are passed as null, so they must not be read.
  const std::vector<uint16_t> e = {100, 200, 300};
  std::vector<uint16_t> out(3);
  combineWeights(nullptr, 0.0f, e.data(), 1.0f, nullptr, 0.0f, 3, out.data());
  EXPECT_EQ(out, (std::vector<uint16_t>{100, 200, 300}));
  combineWeights(nullptr, -1.0f, e.data(), 0.5f, nullptr, 0.0f, 3, out.data());
  // 0.5 counts as 50 hundredths: 200 * 50 / 100 = 100.
  EXPECT_EQ(out, (std::vector<uint16_t>{50, 100, 150}));
}

TEST(WeightMapNeeded, FollowsBothIterationsAndTheExposureBlendedTopLevels) {
  struct Case {
    IterationSettings one, two;
    int exposureBlendLevels, level, levels;
    bool exposure, contrast, saturation;
  };
  // By the columns checked, the first three fields are the exposure, contrast and saturation
  // weights.
  const IterationSettings focus{0, 1, 0, COMBINE_MAXIMUM};
  const IterationSettings expo{1, 0, 0, COMBINE_AVERAGE};
  const IterationSettings sat{0, 0, 1, COMBINE_AVERAGE};
  const IterationSettings none{0, 0, 0, COMBINE_AVERAGE};
  // With 5 levels and 2 exposure-blended levels, levels 3 and 4 need the exposure map even when
  // neither iteration weights exposure.
  const Case cases[] = {
      {focus, expo, 0, 0, 5, true, true, false},   // defaults
      {focus, none, 0, 0, 5, false, true, false},
      {focus, none, 2, 2, 5, false, true, false},  // levels 3 and 4 are exposure-blended
      {focus, none, 2, 3, 5, true, true, false},
      {focus, none, 2, 4, 5, true, true, false},
      {none, sat, 0, 1, 3, false, false, true},
      {sat, none, 0, 1, 3, false, false, true},
      {{-0.5f, 1.5f, 0, 0}, none, 0, 0, 3, true, true, false},  // any weight other than 0
  };
  for (const Case& c : cases) {
    const IterationSettings iteration[2] = {c.one, c.two};
    auto needed = [&](int kind) {
      return weightMapNeeded(kind, c.level, c.levels, iteration, c.exposureBlendLevels);
    };
    EXPECT_EQ(needed(WEIGHT_EXPOSURE), c.exposure) << c.level;
    EXPECT_EQ(needed(WEIGHT_CONTRAST), c.contrast) << c.level;
    EXPECT_EQ(needed(WEIGHT_SATURATION), c.saturation) << c.level;
  }
}

TEST(WeightMapFiles, NamedByKindAndWrittenAsSixteenBitGrey) {
  testsupport::TempDir tmp;
  // TMPDIR is saved here and restored at the end, so later tests in the process see the original
  // value.
  const char* old = std::getenv("TMPDIR");
  const std::string oldTmp = old != nullptr ? old : "";
  // Weight map names are built under TMPDIR, which now points at the test's own folder.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  EXPECT_STREQ(weightMapTag(WEIGHT_EXPOSURE), "e");
  EXPECT_STREQ(weightMapTag(WEIGHT_CONTRAST), "c");
  EXPECT_STREQ(weightMapTag(WEIGHT_SATURATION), "s");
  // The name keeps the input's stem, adds the level as two digits, then the kind tag: "shot" +
  // "02" + "_c_".
  const std::string name = weightMapName("/in/shot.jpg", WEIGHT_CONTRAST, 2);
  EXPECT_NE(name.find("/shot02_c_"), std::string::npos) << name;

  const std::vector<uint16_t> map = {0, 1, 65535, 1184, 592, 7};
  writeWeightMap(name, map.data(), 3, 2, TiffWriteSettings{});
  TIFF* tif = openTrackedTiff(name, "r");
  // The file must read back as one 16-bit grey sample per pixel.
  EXPECT_EQ(tiffPixelBytes(tif), LAYOUT_GREY16);
  std::vector<uint16_t> row(3);
  for (uint32_t y = 0; y < 2; ++y) {
    readScanlineOrFail(tif, row.data(), y);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(row[x], map[y * 3 + x]);
  }
  closeTrackedTiff(tif);
  // The original TMPDIR is restored, or removed if it was unset before.
  if (old != nullptr)
    setenv("TMPDIR", oldTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
