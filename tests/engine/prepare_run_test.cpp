// Run preparation pieces: level limits, canvas union, preview factor, the
// automatic result name.
#include <gtest/gtest.h>

#include "engine/app/params.h"
#include "engine/app/prepare_run.h"
#include "engine/fusion/driver.h"

#include "tests/engine/image_test_support.h"
#include "tests/engine/params_guard.h"

namespace {

TEST(MaxLevels, CountsHalvingsOfTheSmallerSideAboveThree) {
  struct Case {
    int w, h, expected;
  };
  // Per the table, a smaller side of 3 gives 0 levels and 4 gives 1; 100 x 100 gives 5 and 6000 x
  // 4000 gives 10.
  for (const Case& c : {Case{3, 100, 0}, Case{100, 4, 1}, Case{7, 7, 1}, Case{8, 9, 2},
                        Case{15, 300, 2}, Case{100, 100, 5}, Case{100, 80, 5}, Case{1, 1, 0},
                        Case{6000, 4000, 10}})
    EXPECT_EQ(maxLevels(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(UnionRegion, SpansEveryRegion) {
  // The right edge is 40 + 100 = 140 and the bottom is 30 + 50 = 80, both measured from the top
  // left at 0, 0.
  const Region u = unionRegion({Region{0, 0, 100, 50}, Region{40, 30, 100, 50}});
  EXPECT_EQ(u.x, 0);
  EXPECT_EQ(u.y, 0);
  EXPECT_EQ(u.width, 140);
  EXPECT_EQ(u.height, 80);
  // The top comes from the second region (70), the right edge 310 + 5 = 315 from it too, and the
  // bottom 75 + 10 = 85 from the first: 15 x 15.
  const Region v = unionRegion({Region{300, 75, 10, 10}, Region{310, 70, 5, 5}});
  EXPECT_EQ(v.x, 300);
  EXPECT_EQ(v.y, 70);
  EXPECT_EQ(v.width, 15);
  EXPECT_EQ(v.height, 15);
}

TEST(UnionRegionDeath, CanvasBeyondInt32IsFatal) {
  // The right edge 2147483000 + 2000 is past the int32 maximum of 2147483647.
  EXPECT_ENGINE_ERROR(unionRegion({Region{0, 0, 10, 10}, Region{2147483000, 0, 2000, 10}}), 1,
                     "Fatal Error: .*too far apart");
}

TEST(FitScale, FitsTheCanvasIntoTheBox) {
  // The box allows 400 / 4000 = 0.1 across and 300 / 2000 = 0.15 down; the smaller, 0.1, is taken.
  EXPECT_FLOAT_EQ(fitScale(400, 300, Region{0, 0, 4000, 2000}), 0.1f);
  EXPECT_FLOAT_EQ(fitScale(800, 600, Region{0, 0, 4000, 3000}), 0.2f);
  EXPECT_FLOAT_EQ(fitScale(8000, 8000, Region{0, 0, 4000, 2000}), 2.0f);  // capped by the caller
  // A zero side of the box gives 1.0.
  EXPECT_FLOAT_EQ(fitScale(0, 300, Region{0, 0, 4000, 2000}), 1.0f);
  EXPECT_FLOAT_EQ(fitScale(400, 0, Region{0, 0, 4000, 2000}), 1.0f);
}

TEST(OutputName, FollowsTheSettings) {
  // The guard puts gParams back after the settings below change it.
  ParamsGuard guard;
  gParams = FusionParams{};
  EXPECT_EQ(makeOutputName("/img/a_1.tif", "/img/a_3.tif"),
            "a_1-a_3_fused_l0_e100_c0_s0_br00_co00_sh00_hi00_fs01_fh01.tif");
  gParams.levels = 5;
  gParams.iteration[1] = IterationSettings{0.5f, 0.3f, 0.2f, 0};
  gParams.curve = CurveParams{0.3f, -1.5f, 2.0f, 0.0f, 0.3f, 0.0f};
  gParams.previewMode = true;
  EXPECT_EQ(makeOutputName("x.jpg", "dir/y.jpeg"),
            "x-y_fused_l5_e50_c30_s20_br03_co-15_sh20_hi00_fs03_fh00.jpg");
  gParams.levels = 0;
  gParams.levelsOffset = -2;
  gParams.previewMode = false;
  EXPECT_EQ(makeOutputName("p.tif", "q.tif").substr(0, 14), "p-q_fused_l0_e");
}

}  // namespace
