// Runs of the engine with --deghost on brackets with a moving square: the
// square appears once, at the reference frame's position; static content
// keeps its blend; the mask file shows the moved object; thread count and
// alignment change nothing of that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/fusion_fixtures.h"
#include "tests/engine/moving_bracket_fixture.h"
#include "tests/engine/program_run_fixture.h"

namespace {

using movingbracket::Frame;
using movingbracket::Square;
using programrun::contains;
using programrun::Scratch;

using movingbracket::kHeight;
using movingbracket::kLeft;
using movingbracket::kMiddle;
using movingbracket::kRight;
using movingbracket::kWidth;

// Three frames, -1.5, 0 and +1.5 stops, the square moving left to right.
std::vector<Frame> movingBracket() {
  return {{-1.5, kLeft}, {0.0, kMiddle}, {1.5, kRight}};
}
std::vector<Frame> staticBracket() { return {{-1.5, {}}, {0.0, {}}, {1.5, {}}}; }

struct Result {
  testsupport::RunResult run;
  fixtures::TiffImage image;
};

Result fuse(const Scratch& s, const std::vector<std::string>& inputs,
            std::vector<std::string> options, const std::string& name) {
  const std::string out = s.file(name);
  options.push_back("-o");
  options.push_back(out);
  options.insert(options.end(), inputs.begin(), inputs.end());
  Result r{s.run(options), {}};
  EXPECT_EQ(r.run.exitCode, 0) << r.run.output;
  r.image = fixtures::readTiff(out);
  EXPECT_TRUE(r.image.ok) << out;
  return r;
}

// Mean of channel c inside the square (inset as above).
double meanChannel(const fixtures::TiffImage& image, const Square& sq, int c, int inset = 3) {
  double sum = 0;
  int count = 0;
  for (int y = sq.y + inset; y < sq.y + sq.side - inset; ++y)
    for (int x = sq.x + inset; x < sq.x + sq.side - inset; ++x, ++count) sum += image.at(x, y, c);
  return sum / count;
}

// How much bluer than red a result is inside the square than the fusion
// of the same bracket without any square: the square's trace. A copy that
// shows through leaves a clear trace; a change of tone (a frame's weight
// taken away) hardly any.
double squareTrace(const fixtures::TiffImage& image, const fixtures::TiffImage& background,
                   const Square& sq) {
  auto blueness = [&](const fixtures::TiffImage& i) { return meanChannel(i, sq, 2) - meanChannel(i, sq, 0); };
  return blueness(image) - blueness(background);
}

// The square is there when it is clearly bluer than red inside.
bool squareShows(const fixtures::TiffImage& image, const Square& sq) {
  return meanChannel(image, sq, 2) - meanChannel(image, sq, 0) > 40;
}

class DeghostRun : public ::testing::Test {
 protected:
  Scratch s;
  std::vector<std::string> moving = movingbracket::writeBracket(s.file("m"), movingBracket(), kWidth, kHeight);
  std::vector<std::string> still = movingbracket::writeBracket(s.file("s"), staticBracket(), kWidth, kHeight);
};

TEST_F(DeghostRun, SquareAppearsOnceAtTheReferencePosition) {
  const Result background = fuse(s, still, {}, "static.tif");
  const Result plain = fuse(s, moving, {}, "plain.tif");
  const Result clean = fuse(s, moving, {"--deghost"}, "clean.tif");
  EXPECT_TRUE(contains(clean.run.output, "Removing ghosts: reference " + moving[1])) << clean.run.output;
  // Without ghost removal the other frames' squares show through.
  EXPECT_GT(squareTrace(plain.image, background.image, kLeft), 6);
  EXPECT_GT(squareTrace(plain.image, background.image, kRight), 20);
  // With it, nothing of them is left, and the square is whole in the middle.
  for (const Square& other : {kLeft, kRight})
    EXPECT_LT(std::abs(squareTrace(clean.image, background.image, other)), 4) << other.x;
  EXPECT_GT(squareTrace(clean.image, background.image, kMiddle), 60);
  EXPECT_TRUE(squareShows(clean.image, kMiddle));
  EXPECT_FALSE(squareShows(clean.image, kLeft));
  EXPECT_FALSE(squareShows(clean.image, kRight));
}

// Mean absolute difference (levels of 255, all channels) of two images
// inside a square, inset as above.
double meanDifferenceIn(const fixtures::TiffImage& a, const fixtures::TiffImage& b, const Square& sq,
                        int inset = 3) {
  double sum = 0;
  int count = 0;
  for (int y = sq.y + inset; y < sq.y + sq.side - inset; ++y)
    for (int x = sq.x + inset; x < sq.x + sq.side - inset; ++x)
      for (int c = 0; c < 3; ++c, ++count) sum += std::abs(a.at(x, y, c) - b.at(x, y, c));
  return sum / count;
}

TEST_F(DeghostRun, MovedSquareTakesTheToneOfAStillBracket) {
  const Result plain = fuse(s, moving, {}, "plain.tif");
  // By reference: the place of its square, and how near the still
  // bracket's tone it must come (the brightest frame's square is nearly
  // clipped in blue and its red and green map into the darkest frame's
  // noisy shadows, where the tone curve is coarse).
  const struct {
    const char* reference;
    Square place;
    double tolerance;
  } rows[] = {{"2", kMiddle, 2.5}, {"1", kLeft, 2.5}, {"3", kRight, 7}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("reference ") + row.reference);
    // What a bracket whose square stood still at the reference's place fuses to.
    const std::vector<Frame> stillSquare = {{-1.5, row.place}, {0.0, row.place}, {1.5, row.place}};
    const Result truth = fuse(s, movingbracket::writeBracket(s.file("t"), stillSquare, kWidth, kHeight),
                              {}, "truth.tif");
    const Result clean = fuse(s, moving, {"--deghost", "--deghost-ref", row.reference}, "clean.tif");
    // The square, and the background where the other frames had it, in
    // the fused tone: not in the reference's own, nor blended with a copy.
    for (const Square& place : {kLeft, kMiddle, kRight}) {
      EXPECT_GT(meanDifferenceIn(plain.image, truth.image, place), 4.5) << place.x;
      EXPECT_LT(meanDifferenceIn(clean.image, truth.image, place), row.tolerance) << place.x;
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(meanChannel(clean.image, place, c), meanChannel(truth.image, place, c), row.tolerance)
            << place.x << " channel " << c;
    }
  }
}

TEST_F(DeghostRun, ReferenceChosenByPositionTakesTheSquareFromThere) {
  const Result clean = fuse(s, moving, {"--deghost", "--deghost-ref", "1"}, "first.tif");
  EXPECT_TRUE(contains(clean.run.output, "Removing ghosts: reference " + moving[0])) << clean.run.output;
  EXPECT_TRUE(squareShows(clean.image, kLeft));
  EXPECT_FALSE(squareShows(clean.image, kMiddle));
  EXPECT_FALSE(squareShows(clean.image, kRight));
}

TEST_F(DeghostRun, StaticBracketKeepsItsBlend) {
  const Result plain = fuse(s, still, {}, "plain.tif");
  for (const char* level : {"--deghost=low", "--deghost", "--deghost=high"}) {
    const Result clean = fuse(s, still, {level}, "clean.tif");
    ASSERT_EQ(clean.image.data.size(), plain.image.data.size());
    long changed = 0;
    for (size_t i = 0; i < plain.image.data.size(); i += 3) {
      int worst = 0;
      for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(plain.image.data[i + c] - clean.image.data[i + c]));
      changed += worst > 2 ? 1 : 0;
    }
    EXPECT_LE(changed, kWidth * kHeight / 100) << level;
  }
}

TEST_F(DeghostRun, MaskFileMarksTheMovedObjectAtResultSize) {
  const std::string mask = s.file("mask.tif");
  const Result clean = fuse(s, moving, {"--deghost", "--deghost-mask", mask}, "clean.tif");
  const fixtures::TiffImage m = fixtures::readTiff(mask);
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.width, clean.image.width);
  EXPECT_EQ(m.height, clean.image.height);
  EXPECT_EQ(m.samples, 1);
  EXPECT_EQ(m.bits, 8);
  for (const Square& sq : {kLeft, kMiddle, kRight}) EXPECT_GT(meanChannel(m, sq, 0), 250) << sq.x;
  // Far from every position nothing is marked.
  EXPECT_EQ(meanChannel(m, Square{40, 5, 30}, 0, 0), 0);
  EXPECT_EQ(meanChannel(m, Square{90, 90, 25}, 0, 0), 0);
}

TEST_F(DeghostRun, MaskFileNeverReplacesAnInputOrTheResult) {
  const std::string before = testsupport::readFile(moving[0]);
  std::vector<std::string> args{"--deghost", "--deghost-mask", moving[0], "-o", s.file("out.tif")};
  args.insert(args.end(), moving.begin(), moving.end());
  const auto overInput = s.run(args);
  EXPECT_NE(overInput.exitCode, 0);
  EXPECT_TRUE(contains(overInput.output, "The mask file " + moving[0] + " is one of the input files"))
      << overInput.output;
  EXPECT_TRUE(testsupport::readFile(moving[0]) == before);
  args[2] = s.file("out.tif");
  const auto overResult = s.run(args);
  EXPECT_NE(overResult.exitCode, 0);
  EXPECT_TRUE(contains(overResult.output, "is the output file")) << overResult.output;
  args[2] = s.file("missing/mask.tif");
  EXPECT_NE(s.run(args).exitCode, 0) << "a mask in a folder that does not exist";
}

TEST_F(DeghostRun, ThreadCountChangesNoByte) {
  const std::string output = s.file("out.tif"), mask = s.file("mask.tif");
  std::vector<std::string> args{ORVANE_BIN, "--deghost", "--deghost-mask", mask, "-o", output};
  args.insert(args.end(), moving.begin(), moving.end());
  std::string first, firstMask;
  for (const char* threads : {"1", "2", "7"}) {
    const auto run = testsupport::runProgram(args, s.path(), {"TMPDIR=" + s.tmp(), std::string("ORVANE_THREADS=") + threads});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    if (first.empty()) {
      first = testsupport::readFile(output);
      firstMask = testsupport::readFile(mask);
      continue;
    }
    EXPECT_TRUE(testsupport::readFile(output) == first) << threads << " threads";
    EXPECT_TRUE(testsupport::readFile(mask) == firstMask) << threads << " threads";
  }
}

TEST_F(DeghostRun, WithoutTheOptionNothingChanges) {
  const Result off = fuse(s, moving, {}, "off.tif");
  EXPECT_FALSE(contains(off.run.output, "Removing ghosts"));
  const Result ignored = fuse(s, moving, {"--deghost-ref", "1"}, "ignored.tif");
  EXPECT_TRUE(contains(ignored.run.output, "--deghost-ref needs --deghost...ignoring"));
  EXPECT_EQ(ignored.image.data, off.image.data);
}

TEST_F(DeghostRun, FocusStackIgnoresItWithOneLine) {
  const std::vector<std::string> focus = {"-p", "1", "--wExposure", "0", "--wSaturation", "0",
                                          "--wContrast", "1", "--wMode", "1"};
  const Result plain = fuse(s, moving, focus, "plain.tif");
  std::vector<std::string> options = focus;
  options.push_back("--deghost");
  const Result asked = fuse(s, moving, options, "asked.tif");
  EXPECT_TRUE(contains(asked.run.output, "--deghost works on exposure blends only...ignoring\n"));
  EXPECT_FALSE(contains(asked.run.output, "Removing ghosts"));
  EXPECT_EQ(asked.image.data, plain.image.data);
}

// A scene with a bright window: the middle and the brightest frame clip
// it, the darkest clips nothing and becomes the reference, whatever order
// the frames come in.
TEST(DeghostReference, FewestClippedPixelsWinsOverTheMiddle) {
  Scratch s;
  const std::vector<Frame> frames = {{0.3, kLeft}, {-2.0, kMiddle}, {1.5, kRight}};
  const auto inputs = movingbracket::writeBracket(s.file("d"), frames, kWidth, kHeight, true);
  const Result clean = fuse(s, inputs, {"--deghost"}, "clean.tif");
  EXPECT_TRUE(contains(clean.run.output, "Removing ghosts: reference " + inputs[1])) << clean.run.output;
  EXPECT_TRUE(squareShows(clean.image, kMiddle));
  EXPECT_FALSE(squareShows(clean.image, kLeft));
  EXPECT_FALSE(squareShows(clean.image, kRight));
}

// The reference is clipped in the bright window on the right; the darker
// frames show the window with the square at two places. The window comes
// from one frame at each place: no square, not even a faint one.
TEST(DeghostReference, ClippedReferenceRegionTakesOneFrame) {
  Scratch s;
  const Square high{132, 20, 16}, low{132, 80, 16};
  const std::vector<Frame> frames = {{-3.0, high}, {-1.5, low}, {0.5, {}}};
  const auto moving = movingbracket::writeBracket(s.file("w"), frames, kWidth, kHeight, true);
  const auto still = movingbracket::writeBracket(s.file("v"), {{-3.0, {}}, {-1.5, {}}, {0.5, {}}},
                                                 kWidth, kHeight, true);
  const Result background = fuse(s, still, {}, "static.tif");
  const Result plain = fuse(s, moving, {}, "plain.tif");
  const Result clean = fuse(s, moving, {"--deghost", "--deghost-ref", "3"}, "clean.tif");
  for (const Square& sq : {high, low}) {
    EXPECT_GT(squareTrace(plain.image, background.image, sq), 6) << sq.y;
    EXPECT_LT(std::abs(squareTrace(clean.image, background.image, sq)), 2) << sq.y;
  }
}

TEST(DeghostAlign, HandHeldBracketWithMovingSquare) {
  Scratch s;
  // The camera moves between the frames; the squares are placed in the
  // scene, which is the middle frame's view.
  std::vector<Frame> frames = movingBracket();
  frames[0].shiftX = 3;
  frames[0].shiftY = -2;
  frames[2].shiftX = -2;
  frames[2].shiftY = 3;
  std::vector<Frame> still = frames;
  for (Frame& f : still) f.square = {};
  const auto inputs = movingbracket::writeBracket(s.file("h"), frames, kWidth, kHeight);
  const auto stillInputs = movingbracket::writeBracket(s.file("g"), still, kWidth, kHeight);
  const Result background = fuse(s, stillInputs, {"--align"}, "static.tif");
  const Result plain = fuse(s, inputs, {"--align"}, "plain.tif");
  const Result clean = fuse(s, inputs, {"--align", "--deghost"}, "clean.tif");
  EXPECT_GT(squareTrace(plain.image, background.image, kRight), 20);
  EXPECT_LT(std::abs(squareTrace(clean.image, background.image, kLeft)), 4);
  EXPECT_LT(std::abs(squareTrace(clean.image, background.image, kRight)), 4);
  EXPECT_TRUE(squareShows(clean.image, kMiddle));
}

}  // namespace
