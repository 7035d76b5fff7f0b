// Turning stored pixels upright for every EXIF orientation.
#include <gtest/gtest.h>

#include <vector>

#include "engine/imaging/orientation.h"

namespace {

struct OrientationCase {
  int orientation;
  int width, height;              // of the upright image
  std::vector<uint8_t> upright;  // the stored 3 x 2 image 1 2 3 / 4 5 6, as seen
};

class TurnUpright : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(TurnUpright, ShowsTheStoredImageAsTheOrientationSays) {
  const OrientationCase& c = GetParam();
  const std::vector<uint8_t> stored = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(turnUpright(stored.data(), 3, 2, 1, c.orientation), c.upright);
  EXPECT_EQ(orientationSwapsSides(c.orientation), c.width == 2);
}

// Stored rows as a camera writes them: 6 is a frame whose top is on the
// right-hand side when stored (to be turned a quarter clockwise).
INSTANTIATE_TEST_SUITE_P(
    AllEight, TurnUpright,
    ::testing::Values(OrientationCase{1, 3, 2, {1, 2, 3, 4, 5, 6}},
                      OrientationCase{2, 3, 2, {3, 2, 1, 6, 5, 4}},
                      OrientationCase{3, 3, 2, {6, 5, 4, 3, 2, 1}},
                      OrientationCase{4, 3, 2, {4, 5, 6, 1, 2, 3}},
                      OrientationCase{5, 2, 3, {1, 4, 2, 5, 3, 6}},
                      OrientationCase{6, 2, 3, {4, 1, 5, 2, 6, 3}},
                      OrientationCase{7, 2, 3, {6, 3, 5, 2, 4, 1}},
                      OrientationCase{8, 2, 3, {3, 6, 2, 5, 1, 4}}));

TEST(TurnUpright, MovesWholePixelsOfEveryLayout) {
  const std::vector<uint8_t> stored = {1, 10, 2, 20};  // 2 x 1 pixels of 2 bytes
  EXPECT_EQ(turnUpright(stored.data(), 2, 1, 2, 6), (std::vector<uint8_t>{1, 10, 2, 20}));
  EXPECT_EQ(turnUpright(stored.data(), 2, 1, 2, 2), (std::vector<uint8_t>{2, 20, 1, 10}));
}

}  // namespace
