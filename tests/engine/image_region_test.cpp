// Region arithmetic.
#include <gtest/gtest.h>

#include "engine/imaging/region.h"

#include "tests/engine/image_test_support.h"

namespace {

// Halves round away from zero: 1.5 gives 2, 2.5 gives 3, 50.5 gives 51 and 38.5 gives 39. On the
// negative side, -2.5 gives -3 and -1.5 gives -2, and a height of 1 halves to 0.5, which rounds to
// 1.
TEST(RegionScale, RoundsHalfAwayFromZero) {
  Region r{3, 5, 101, 77};
  regionScale(r, 0.5f);
  EXPECT_EQ(r.x, 2);
  EXPECT_EQ(r.y, 3);
  EXPECT_EQ(r.width, 51);
  EXPECT_EQ(r.height, 39);

  Region negative{-5, -3, 10, 1};
  regionScale(negative, 0.5f);
  EXPECT_EQ(negative.x, -3);
  EXPECT_EQ(negative.y, -2);
  EXPECT_EQ(negative.width, 5);
  EXPECT_EQ(negative.height, 1);
}

TEST(RegionScale, LargeImagesScaleExactly) {
  Region r{0, 0, 6000, 4000};
  regionScale(r, 0.25f);
  EXPECT_EQ(r.width, 1500);
  EXPECT_EQ(r.height, 1000);
}

// Area decides first: 1 when the second region is smaller, -1 when it is larger. For equal areas,
// the same offsets give 0 even when the sides are swapped, and different offsets give 2. 50000
// times 50000 is 2.5e9, which is past 2^31.
TEST(RegionCompare, AreaDecidesThenPlacement) {
  const Region image{10, 20, 100, 50};
  EXPECT_EQ(regionCompare(image, Region{0, 0, 99, 50}), 1);    // canvas smaller
  EXPECT_EQ(regionCompare(image, Region{0, 0, 101, 50}), -1);  // canvas larger
  EXPECT_EQ(regionCompare(image, Region{10, 20, 100, 50}), 0);
  EXPECT_EQ(regionCompare(image, Region{10, 20, 50, 100}), 0);  // same area counts
  EXPECT_EQ(regionCompare(image, Region{0, 20, 100, 50}), 2);
  // Areas beyond 2^31 pixels are compared without overflow.
  EXPECT_EQ(regionCompare(Region{0, 0, 50000, 50000}, Region{0, 0, 60000, 60000}), -1);
}

TEST(RegionCopy, CopiesAllFields) {
  Region dst;
  regionCopy(dst, Region{1, -2, 3, 4});
  EXPECT_EQ(dst.x, 1);
  EXPECT_EQ(dst.y, -2);
  EXPECT_EQ(dst.width, 3);
  EXPECT_EQ(dst.height, 4);
}

// Prints the name, then width x height, then +x+y.
TEST(RegionPrint, PrintsSizeThenOffset) {
  EXPECT_EQ(capturedStdout([] { regionPrint(Region{3, 5, 101, 77}, "Canvas"); }),
            "Canvas : Region: wxh=101x77+3+5\n");
}

}  // namespace
