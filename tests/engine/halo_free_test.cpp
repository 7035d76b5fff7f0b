// The halo-free exposure blend (--halo-free): a bright lamp on a mid-grey
// wall, shot at two exposures, must not leave a dark ring on the wall
// around the lamp, as the plain blend does.
#include <gtest/gtest.h>

#include <algorithm>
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

// How the two lamp shots are stored: sample layout (3 RGB 8-bit, 6 RGB
// 16-bit, 4 RGBA 8-bit) and, with alpha, a mask that leaves the left
// columns of the bright shot uncovered; both placed at an offset then.
struct LampFiles {
  int layout = 3;
  bool masked = false;
};

constexpr int kMaskedColumns = 24;

class HaloFreeBlend : public ::testing::Test {
 protected:
  void SetUp() override { writeLamps({}); }

  void writeLamps(const LampFiles& files) {
    inputs_.clear();
    const Region place = files.masked ? Region{12, 7, kSize, kSize} : Region{0, 0, kSize, kSize};
    const bool wide = files.layout == 6;
    for (double gain : {1.0, 1.0 / 16}) {
      const std::string name = work_.file("lamp" + std::to_string(inputs_.size()) + ".tif");
      const bool bright = gain == 1.0;
      fixtures::writeTiff(name, place, files.layout, [=](int x, int y, int c) {
        if (c == 3) return bright && x < kMaskedColumns ? 0 : 255;
        const int v = lampShot(x, y, gain);
        return wide ? v * 257 : v;
      });
      inputs_.push_back(name);
    }
  }

  // Runs orvane with ORVANE_THREADS=threads; the result's bytes.
  std::string run(const std::vector<std::string>& options, const std::string& threads = "") {
    const std::string output = work_.file("result" + threads + ".tif");
    std::vector<std::string> args{ORVANE_BIN};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", output});
    args.insert(args.end(), inputs_.begin(), inputs_.end());
    std::vector<std::string> env{"TMPDIR=" + tmp_.path()};
    if (!threads.empty()) env.push_back("ORVANE_THREADS=" + threads);
    const auto result = testsupport::runProgram(args, work_.path(), env);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    last_ = output;
    return testsupport::readFile(output);
  }

  // The green level (8-bit scale) of the wall near the lamp and far from
  // it in the last result.
  WallLevels wallOfLastResult() {
    const fixtures::TiffImage image = fixtures::readTiff(last_);
    EXPECT_TRUE(image.ok);
    WallLevels levels;
    if (!image.ok) return levels;
    const double scale = image.bits == 16 ? 1.0 / 257 : 1.0;
    double nearSum = 0, farSum = 0;
    int nearCount = 0, farCount = 0;
    for (int y = 0; y < std::min(kSize, image.height); ++y)
      for (int x = kMaskedColumns; x < std::min(kSize, image.width); ++x) {
        const double d = distanceToCentre(x, y);
        const double v = image.at(x, y, 1) * scale;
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

  WallLevels fuse(const std::vector<std::string>& options) {
    run(options);
    return wallOfLastResult();
  }

  testsupport::TempDir work_;
  testsupport::TempDir tmp_;
  std::vector<std::string> inputs_;
  std::string last_;
};

TEST_F(HaloFreeBlend, PlainBlendDarkensTheWallAroundTheLamp) {
  const WallLevels wall = fuse({});
  EXPECT_LT(wall.nearLamp, wall.farAway - 6) << "near " << wall.nearLamp << ", far " << wall.farAway;
}

TEST_F(HaloFreeBlend, WallAroundTheLampKeepsItsLevel) {
  const WallLevels wall = fuse({"--halo-free"});
  EXPECT_NEAR(wall.nearLamp, wall.farAway, 3.0) << "near " << wall.nearLamp << ", far " << wall.farAway;
}

// The halo-free blend wherever the exposure blend works: each of these
// runs, leaves no dark ring around the lamp and gives the same bytes for
// one thread and for seven.
struct HaloFreeCase {
  const char* name;
  LampFiles files;
  std::vector<std::string> options;
};

class HaloFreeEverywhere : public HaloFreeBlend,
                           public ::testing::WithParamInterface<HaloFreeCase> {};

TEST_P(HaloFreeEverywhere, NoDarkRingAndSameBytesForAnyThreadCount) {
  const HaloFreeCase& c = GetParam();
  writeLamps(c.files);
  std::vector<std::string> options{"--halo-free"};
  options.insert(options.end(), c.options.begin(), c.options.end());
  const std::string one = run(options, "1");
  ASSERT_FALSE(one.empty());
  const WallLevels wall = wallOfLastResult();
  EXPECT_NEAR(wall.nearLamp, wall.farAway, 3.0) << "near " << wall.nearLamp << ", far " << wall.farAway;
  EXPECT_TRUE(run(options, "7") == one) << "7 threads differ from 1";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HaloFreeEverywhere,
    ::testing::Values(HaloFreeCase{"SixteenBitInAndOut", {6, false}, {"-a", "16"}},
                      HaloFreeCase{"Ycc", {3, false}, {"-c"}},
                      HaloFreeCase{"MaskedAndPlaced", {4, true}, {}},
                      HaloFreeCase{"Wrap360", {3, false}, {"-w"}},
                      HaloFreeCase{"Autobracket", {3, false}, {"-b", "1"}},
                      HaloFreeCase{"OneIteration", {3, false}, {"-p", "1"}},
                      HaloFreeCase{"Aligned", {3, false}, {"--align"}}),
    [](const ::testing::TestParamInfo<HaloFreeCase>& info) { return std::string(info.param.name); });

}  // namespace
