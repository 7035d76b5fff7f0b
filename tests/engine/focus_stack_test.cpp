// Focus stacking by a decision map (--focus-stack, --depth-map): sharp
// white lettering on red keeps its strokes and gaps without a glow from
// the blurred frame, a texture sharp in the other frame comes from there,
// the depth map tells which frame each pixel came from, and the result
// does not depend on the thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/fusion_fixtures.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kWidth = 200, kHeight = 120;
// Lettering: strokes 2 px wide with 3 px gaps inside this box.
constexpr int kTextLeft = 24, kTextTop = 30, kTextRight = 84, kTextBottom = 90;
// A fine texture inside this box.
constexpr int kTextureLeft = 130, kTextureTop = 30, kTextureRight = 180, kTextureBottom = 90;
constexpr int kRed[3] = {190, 30, 35};
constexpr double kBlur = 4.0;  // sigma of the defocus blur

bool inBox(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

// 1 on a stroke, else 0: vertical strokes with a horizontal bar, like
// letters.
double stroke(int x, int y) {
  if (!inBox(x, y, kTextLeft, kTextTop, kTextRight, kTextBottom)) return 0;
  const bool vertical = (x - kTextLeft) % 5 < 2;
  const bool bar = (y - kTextTop) % 20 < 2;
  return vertical || bar ? 1 : 0;
}
double texture(int x, int y) {
  if (!inBox(x, y, kTextureLeft, kTextureTop, kTextureRight, kTextureBottom)) return 0;
  return ((x / 2 + y / 2) % 2) != 0 ? 1 : 0;
}

using Plane = std::vector<double>;
Plane planeOf(double (*f)(int, int)) {
  Plane p(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) p[static_cast<size_t>(y) * kWidth + x] = f(x, y);
  return p;
}
// A Gaussian blur of sigma (the defocus of the other frame).
Plane blur(const Plane& in, double sigma) {
  const int r = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> k(static_cast<size_t>(2 * r + 1));
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[static_cast<size_t>(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& v : k) v /= sum;
  Plane tmp(in.size()), out(in.size());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      double v = 0;
      for (int i = -r; i <= r; ++i) v += k[static_cast<size_t>(i + r)] * in[static_cast<size_t>(y) * kWidth + std::clamp(x + i, 0, kWidth - 1)];
      tmp[static_cast<size_t>(y) * kWidth + x] = v;
    }
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      double v = 0;
      for (int i = -r; i <= r; ++i) v += k[static_cast<size_t>(i + r)] * tmp[static_cast<size_t>(std::clamp(y + i, 0, kHeight - 1)) * kWidth + x];
      out[static_cast<size_t>(y) * kWidth + x] = v;
    }
  return out;
}

// White lettering and a grey-white texture over red.
int paint(double text, double tex, int c) {
  const double white = 245;
  const double base = kRed[c] + (white - kRed[c]) * text;
  return static_cast<int>(std::lround(base * (1 - 0.6 * tex) + 0.6 * tex * 60));
}

class FocusStack : public ::testing::Test {
 protected:
  void SetUp() override {
    const Plane sharpText = planeOf(stroke), sharpTexture = planeOf(texture);
    const Plane blurredText = blur(sharpText, kBlur), blurredTexture = blur(sharpTexture, kBlur);
    frameA_ = work_.file("a.tif");
    frameB_ = work_.file("b.tif");
    auto at = [](const Plane& p, int x, int y) { return p[static_cast<size_t>(y) * kWidth + x]; };
    fixtures::writeTiff(frameA_, Region{0, 0, kWidth, kHeight}, 3, [&](int x, int y, int c) {
      return paint(at(sharpText, x, y), at(blurredTexture, x, y), c);
    });
    fixtures::writeTiff(frameB_, Region{0, 0, kWidth, kHeight}, 3, [&](int x, int y, int c) {
      return paint(at(blurredText, x, y), at(sharpTexture, x, y), c);
    });
    a_ = fixtures::readTiff(frameA_);
    b_ = fixtures::readTiff(frameB_);
  }

  testsupport::RunResult run(const std::vector<std::string>& options,
                             const std::vector<std::string>& inputs,
                             const std::string& threads = "") {
    std::vector<std::string> args{ORVANE_BIN};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), inputs.begin(), inputs.end());
    std::vector<std::string> env{"TMPDIR=" + tmp_.path()};
    if (!threads.empty()) env.push_back("ORVANE_THREADS=" + threads);
    return testsupport::runProgram(args, work_.path(), env);
  }

  fixtures::TiffImage fuse(const std::vector<std::string>& options, const std::string& threads = "") {
    const std::string output = work_.file("result.tif");
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-o", output});
    const auto result = run(args, {frameA_, frameB_}, threads);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return fixtures::readTiff(output);
  }

  // Largest difference over the colour channels at (x, y).
  static int differs(const fixtures::TiffImage& p, const fixtures::TiffImage& q, int x, int y) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(p.at(x, y, c) - q.at(x, y, c)));
    return most;
  }

  // Pixels around the lettering (up to 12 px outside its box, away from
  // the texture) more than 2 px outside the box that differ from frame A
  // by more than `levels`: a glow band.
  int glowPixels(const fixtures::TiffImage& result, int levels) const {
    int glow = 0;
    for (int y = kTextTop - 12; y < kTextBottom + 12; ++y)
      for (int x = kTextLeft - 12; x < kTextRight + 12; ++x) {
        if (inBox(x, y, kTextLeft - 2, kTextTop - 2, kTextRight + 2, kTextBottom + 2)) continue;
        if (differs(result, a_, x, y) > levels) ++glow;
      }
    return glow;
  }
  // Pixels of the lettering box (strokes and gaps) that differ from A.
  int textPixelsOff(const fixtures::TiffImage& result, int levels) const {
    int off = 0;
    for (int y = kTextTop; y < kTextBottom; ++y)
      for (int x = kTextLeft; x < kTextRight; ++x)
        if (differs(result, a_, x, y) > levels) ++off;
    return off;
  }

  testsupport::TempDir work_;
  testsupport::TempDir tmp_;
  std::string frameA_, frameB_;
  fixtures::TiffImage a_, b_;
};

const std::vector<std::string> kFocusBlend{"-p", "1", "--wExposure", "0", "--wContrast", "1",
                                           "--wMode", "1", "-u", "1", "-t", "0.1"};
std::vector<std::string> withFocusStack(std::vector<std::string> options) {
  options.push_back("--focus-stack");
  return options;
}

TEST_F(FocusStack, DefaultFocusBlendGlowsAroundTheLettering) {
  const fixtures::TiffImage result = fuse(kFocusBlend);
  ASSERT_TRUE(result.ok);
  // The blurred frame's coarse levels lift gaps and strokes: the sharp
  // frame's lettering is not kept.
  EXPECT_GT(textPixelsOff(result, 6) + glowPixels(result, 6), 10);
}

TEST_F(FocusStack, LetteringKeepsFrameAWithoutGlow) {
  const fixtures::TiffImage result = fuse(withFocusStack(kFocusBlend));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(textPixelsOff(result, 6), 0);
  EXPECT_EQ(glowPixels(result, 6), 0);
}

// Alignment comes first: the decision is made on the aligned frames. (The
// periodic lettering makes alignment scale frame A a little, so its pixels
// are no longer frame A's as written; the map shows the decision.)
TEST_F(FocusStack, AlignedFramesAreStackedAfterAlignment) {
  const std::string map = work_.file("aligned-depth.tif");
  std::vector<std::string> options = withFocusStack(kFocusBlend);
  options.insert(options.end(), {"--align", "--depth-map", map});
  ASSERT_TRUE(fuse(options).ok);
  const fixtures::TiffImage depth = fixtures::readTiff(map);
  ASSERT_TRUE(depth.ok);
  EXPECT_EQ(depth.at((kTextLeft + kTextRight) / 2, (kTextTop + kTextBottom) / 2, 0), 0);
  EXPECT_EQ(depth.at((kTextureLeft + kTextureRight) / 2, (kTextureTop + kTextureBottom) / 2, 0), 255);
}

// 16-bit frames and the YCC colour space take the same path.
TEST_F(FocusStack, KeepsTheLetteringIn16BitsAndInYcc) {
  struct Row {
    const char* name;
    bool sixteenBits;
    std::vector<std::string> options;
  };
  const std::vector<Row> rows = {
      {"YCC", false, {"-c"}}, {"16 bits", true, {"-a", "16"}}};
  for (const Row& row : rows) {
    if (row.sixteenBits)
      for (const auto& [path, frame] : {std::pair{frameA_, &a_}, std::pair{frameB_, &b_}})
        fixtures::writeTiff(path, Region{0, 0, kWidth, kHeight}, 6,
                            [frame](int x, int y, int c) { return frame->at(x, y, c) * 257; });
    std::vector<std::string> options = withFocusStack(kFocusBlend);
    options.insert(options.end(), row.options.begin(), row.options.end());
    fixtures::TiffImage result = fuse(options);
    ASSERT_TRUE(result.ok) << row.name;
    EXPECT_EQ(result.bits, row.sixteenBits ? 16 : 8) << row.name;
    if (result.bits == 16)
      for (int& v : result.data) v = (v + 128) / 257;
    EXPECT_EQ(textPixelsOff(result, 6), 0) << row.name;
    EXPECT_EQ(glowPixels(result, 6), 0) << row.name;
  }
}

TEST_F(FocusStack, TextureComesFromFrameB) {
  const fixtures::TiffImage result = fuse(withFocusStack(kFocusBlend));
  ASSERT_TRUE(result.ok);
  int off = 0;
  for (int y = kTextureTop + 3; y < kTextureBottom - 3; ++y)
    for (int x = kTextureLeft + 3; x < kTextureRight - 3; ++x)
      if (differs(result, b_, x, y) > 6) ++off;
  EXPECT_EQ(off, 0);
}

TEST_F(FocusStack, SameBytesForOneTwoAndSevenThreads) {
  const std::string output = work_.file("result.tif");
  std::vector<std::string> bytes;
  for (const char* threads : {"1", "2", "7"}) {
    const fixtures::TiffImage result = fuse(withFocusStack(kFocusBlend), threads);
    ASSERT_TRUE(result.ok);
    bytes.push_back(testsupport::readFile(output));
  }
  EXPECT_EQ(bytes[0], bytes[1]);
  EXPECT_EQ(bytes[0], bytes[2]);
}

TEST_F(FocusStack, DepthMapShowsWhichFrameIsSharp) {
  const std::string map = work_.file("depth.tif");
  const fixtures::TiffImage result = fuse(withFocusStack({"--depth-map", map}));
  ASSERT_TRUE(result.ok);
  const fixtures::TiffImage depth = fixtures::readTiff(map);
  ASSERT_TRUE(depth.ok);
  EXPECT_EQ(depth.width, kWidth);
  EXPECT_EQ(depth.height, kHeight);
  EXPECT_EQ(depth.samples, 1);
  EXPECT_EQ(depth.bits, 8);
  EXPECT_EQ(depth.at((kTextLeft + kTextRight) / 2, (kTextTop + kTextBottom) / 2, 0), 0);
  EXPECT_EQ(depth.at((kTextureLeft + kTextureRight) / 2, (kTextureTop + kTextureBottom) / 2, 0), 255);
}

// A stack of 300 tiny frames, too many for 8 bits: the map has 16 bits,
// and where only the last frame has detail it is 65535.
TEST_F(FocusStack, DepthMapOfMoreThan255FramesHas16Bits) {
  constexpr int frames = 300, size = 24;
  std::vector<std::string> inputs;
  for (int k = 0; k < frames; ++k) {
    const std::string name = work_.file("f" + std::to_string(k) + ".tif");
    // Only the last frame has detail (a checkerboard); the rest are flat.
    fixtures::writeTiff(name, Region{0, 0, size, size}, 1, [k](int x, int y, int) {
      return k == frames - 1 && ((x + y) % 2) != 0 ? 200 : 100;
    });
    inputs.push_back(name);
  }
  const std::string map = work_.file("depth16.tif");
  const auto result = run({"-p", "1", "--wExposure", "0", "--wContrast", "1", "--focus-stack",
                           "--depth-map", map, "-o", work_.file("stack.tif")},
                          inputs);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const fixtures::TiffImage depth = fixtures::readTiff(map);
  ASSERT_TRUE(depth.ok);
  EXPECT_EQ(depth.bits, 16);
  EXPECT_EQ(depth.width, size);
  EXPECT_EQ(depth.at(size / 2, size / 2, 0), 65535);
}

// Two exposures of the focus pair: each exposure group is focus stacked in
// iteration 1, then the groups are exposure blended; the depth map is the
// first group's.
TEST_F(FocusStack, EachExposureGroupOfAMixedRunIsStacked) {
  std::vector<std::string> inputs{frameA_, frameB_};
  for (const auto& [name, frame] : {std::pair{"dark-a.tif", &a_}, std::pair{"dark-b.tif", &b_}}) {
    inputs.push_back(work_.file(name));
    fixtures::writeTiff(inputs.back(), Region{0, 0, kWidth, kHeight}, 3,
                        [frame](int x, int y, int c) { return frame->at(x, y, c) / 3; });
  }
  const std::string map = work_.file("groups-depth.tif");
  const auto result = run({"--focus-stack", "--depth-map", map, "-o", work_.file("groups.tif")}, inputs);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(testsupport::countOf(result.output, "Focus stacking 2 images"), 2) << result.output;
  const fixtures::TiffImage depth = fixtures::readTiff(map);
  ASSERT_TRUE(depth.ok);
  EXPECT_EQ(depth.at((kTextureLeft + kTextureRight) / 2, (kTextureTop + kTextureBottom) / 2, 0), 255);
}

// Frames of more than 512 x 512 pixels are decided on a coarser level: the
// depth map still has the result's size, the decision follows the sharp
// halves, and the thread count changes no byte.
TEST_F(FocusStack, LargeFramesDecideOnACoarserLevel) {
  constexpr int width = 1100, height = 1000;
  // Fine stripes, sharp in the left half of the first frame and in the
  // right half of the second, flat grey where blurred.
  std::vector<std::string> inputs;
  for (int k = 0; k < 2; ++k) {
    inputs.push_back(work_.file("large" + std::to_string(k) + ".tif"));
    fixtures::writeTiff(inputs.back(), Region{0, 0, width, height}, 1, [k](int x, int y, int) {
      const bool sharp = (x < width / 2) == (k == 0);
      return sharp ? ((x / 2 + y / 3) % 2 != 0 ? 200 : 60) : 130;
    });
  }
  const std::string map = work_.file("large-depth.tif");
  const std::string output = work_.file("large.tif");
  std::vector<std::string> bytes;
  for (const char* threads : {"1", "2"}) {
    const auto result = run(withFocusStack({"-p", "1", "--wExposure", "0", "--wContrast", "1",
                                            "--depth-map", map, "-o", output}),
                            inputs, threads);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    bytes.push_back(testsupport::readFile(output));
  }
  EXPECT_EQ(bytes[0], bytes[1]);
  const fixtures::TiffImage depth = fixtures::readTiff(map);
  ASSERT_TRUE(depth.ok);
  EXPECT_EQ(depth.width, width);
  EXPECT_EQ(depth.height, height);
  EXPECT_EQ(depth.at(width / 4, height / 2, 0), 0);
  EXPECT_EQ(depth.at(3 * width / 4, height / 2, 0), 255);
  // The result keeps each half's stripes.
  const fixtures::TiffImage fused = fixtures::readTiff(output);
  ASSERT_TRUE(fused.ok);
  for (const int x : {width / 4, width / 4 + 1, 3 * width / 4, 3 * width / 4 + 2}) {
    const int expected = (x / 2 + (height / 2) / 3) % 2 != 0 ? 200 : 60;
    EXPECT_NEAR(fused.at(x, height / 2, 0), expected, 6) << x;
  }
}

struct OptionRow {
  std::vector<std::string> options;
  std::string expected;  // a line the run prints
  bool mapWritten;
};

TEST_F(FocusStack, OptionRows) {
  const std::string map = work_.file("rows-depth.tif");
  const std::vector<OptionRow> rows = {
      {{"--depth-map", map}, "--depth-map needs --focus-stack...ignoring", false},
      {{"--focus-stack", "--depth-map", map}, "Focus stacking 2 images", true},
      {{"--focus-stack", "--depth-map", frameA_}, "is one of the input files", false},
      {{"--focus-stack", "--depth-map", work_.file("rows.tif")}, "is the output file", false},
  };
  for (const OptionRow& row : rows) {
    std::remove(map.c_str());
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {"-o", work_.file("rows.tif")});
    const auto result = run(args, {frameA_, frameB_});
    EXPECT_NE(result.output.find(row.expected), std::string::npos) << result.output;
    EXPECT_EQ(fixtures::readTiff(map).ok, row.mapWritten) << row.expected;
    if (row.expected.find("file") != std::string::npos) {
      EXPECT_NE(result.exitCode, 0);
    }
  }
  // The input named as the map is left as it was.
  EXPECT_TRUE(fixtures::readTiff(frameA_).ok);
}

}  // namespace
