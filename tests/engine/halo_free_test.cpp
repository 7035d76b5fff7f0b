// The halo-free exposure blend (--halo-free): a bright lamp on a mid-grey
// wall, shot at two exposures, must not leave a dark ring on the wall
// around the lamp, as the plain blend does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/fusion_fixtures.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kSize = 256;
constexpr double kLampRadius = 40.0;

double distanceToCentre(int x, int y) {
  return std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0);
}

// An 8-bit sample of the scene (a lamp 30 times as bright as the wall)
// taken at `gain` and encoded with gamma 2.2, clipped at white.
int lampShot(int x, int y, double gain) {
  const double radiance = distanceToCentre(x, y) <= kLampRadius ? 6.0 : 0.2;
  return static_cast<int>(std::lround(255.0 * std::pow(std::min(1.0, radiance * gain), 1 / 2.2)));
}

struct WallLevels {
  double nearLamp = 0;  // ring just outside the lamp
  double farAway = 0;   // the rest of the wall
};

class HaloFreeBlend : public ::testing::Test {
 protected:
  void SetUp() override {
    for (double gain : {1.0, 1.0 / 16}) {
      const std::string name = work_.file("lamp" + std::to_string(inputs_.size()) + ".tif");
      fixtures::writeTiff(name, Region{0, 0, kSize, kSize}, 3,
                          [gain](int x, int y, int) { return lampShot(x, y, gain); });
      inputs_.push_back(name);
    }
  }

  WallLevels fuse(const std::vector<std::string>& options) {
    const std::string output = work_.file("result.tif");
    std::vector<std::string> args{ORVANE_BIN};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", output});
    args.insert(args.end(), inputs_.begin(), inputs_.end());
    const auto run = testsupport::runProgram(args, work_.path(), {"TMPDIR=" + tmp_.path()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const fixtures::TiffImage image = fixtures::readTiff(output);
    EXPECT_TRUE(image.ok);
    WallLevels levels;
    if (!image.ok) return levels;
    double nearSum = 0, farSum = 0;
    int nearCount = 0, farCount = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const double d = distanceToCentre(x, y);
        const int v = image.at(x, y, 1);
        if (d >= kLampRadius + 4 && d <= kLampRadius + 30) {
          nearSum += v;
          ++nearCount;
        } else if (d >= 100) {
          farSum += v;
          ++farCount;
        }
      }
    levels.nearLamp = nearSum / nearCount;
    levels.farAway = farSum / farCount;
    return levels;
  }

  testsupport::TempDir work_;
  testsupport::TempDir tmp_;
  std::vector<std::string> inputs_;
};

TEST_F(HaloFreeBlend, PlainBlendDarkensTheWallAroundTheLamp) {
  const WallLevels wall = fuse({});
  EXPECT_LT(wall.nearLamp, wall.farAway - 6) << "near " << wall.nearLamp << ", far " << wall.farAway;
}

TEST_F(HaloFreeBlend, WallAroundTheLampKeepsItsLevel) {
  const WallLevels wall = fuse({"--halo-free"});
  EXPECT_NEAR(wall.nearLamp, wall.farAway, 3.0) << "near " << wall.nearLamp << ", far " << wall.farAway;
}

}  // namespace
