// Highlight/shadow preservation on a whole focus-stack run: correcting
// the overshoots of the collapse steps must not tint the picture. The hue
// of the mean colour is compared between a run without preservation and
// one with the front end's focus settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/engine/fusion_fixtures.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kFrames = 4;

// A slightly warm grey object (red and blue a little below green, so that
// its hue reacts to small shifts of one channel) with smooth shading and,
// in every other 8-pixel square, fine dark and bright detail: sharp in one
// quarter of the width per frame and blurred to its average elsewhere.
// The hard edges make the pyramid overshoot.
int focusFrame(int x, int y, int c, int index) {
  static constexpr double kTint[3] = {0.95, 1.0, 0.9};  // r, g, b
  const bool sharp = x * kFrames / kWidth == index;
  const bool detail = (x / 8 + y / 8) % 2 == 0;
  const bool bright = (x / 3 + y / 3) % 2 == 0;
  const double level = !detail ? 131.0 + 20.0 * std::sin(0.05 * x + 0.03 * y)
                       : sharp ? (bright ? 250.0 : 12.0)
                               : 131.0;
  return std::clamp(static_cast<int>(level * kTint[c] + (y % 11)), 0, 255);
}

// Angle in degrees of (mean R - mean G, mean B - mean G) over the covered
// pixels of an RGB or RGBA result.
double meanHueDegrees(const fixtures::TiffImage& image) {
  double sum[3] = {0, 0, 0};
  long count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (image.samples == 4 && image.at(x, y, 3) == 0) continue;
      for (int c = 0; c < 3; ++c) sum[c] += image.at(x, y, c);
      ++count;
    }
  const double r = sum[0] / count, g = sum[1] / count, b = sum[2] / count;
  return std::atan2(b - g, r - g) * 180.0 / std::numbers::pi;
}

class PreservationHue : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kFrames; ++i) {
      const std::string name = work_.file("f" + std::to_string(i) + ".tif");
      fixtures::writeTiff(name, Region{0, 0, kWidth, kHeight}, 3,
                          [i](int x, int y, int c) { return focusFrame(x, y, c, i); });
      inputs_.push_back(name);
    }
  }

  // Fuses the stack with the front end's focus settings and the given
  // preservation strength; returns the result's mean hue.
  double fusedHue(const std::string& strength, const std::string& output) {
    std::vector<std::string> args{ORVANE_BIN,     "-p",    "1", "--wExposure", "0",
                                  "--wSaturation", "0",    "--wContrast",  "1",
                                  "--wMode",       "1",    "-u", "1",     "-t",
                                  strength,        "-o",   work_.file(output)};
    args.insert(args.end(), inputs_.begin(), inputs_.end());
    const auto run = testsupport::runProgram(args, work_.path(), {"TMPDIR=" + tmp_.path()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const fixtures::TiffImage image = fixtures::readTiff(work_.file(output));
    EXPECT_TRUE(image.ok);
    return image.ok ? meanHueDegrees(image) : 0.0;
  }

  testsupport::TempDir work_;
  testsupport::TempDir tmp_;
  std::vector<std::string> inputs_;
};

TEST_F(PreservationHue, FocusStackKeepsTheHueOfItsFrames) {
  const double untouched = fusedHue("0", "plain.tif");
  const double preserved = fusedHue("0.1", "preserved.tif");
  EXPECT_LT(std::abs(preserved - untouched), 1.0)
      << "hue without preservation " << untouched << " deg, with " << preserved << " deg";
}

}  // namespace
