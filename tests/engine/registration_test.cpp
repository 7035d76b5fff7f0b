// Registration of frames to a reference: known transforms are recovered
// across exposure and focus differences, and frames that do not match are
// refused instead of being forced into place.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/imaging/registration.h"
#include "engine/imaging/warp.h"
#include "tests/engine/aligned_frames_fixture.h"

namespace {

using namespace alignfixture;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

const Scene& scene() {
  // Built once with seed 7 and shared by every test; static local initialisation is also safe for
  // the threads used below.
  static const Scene s = makeScene(kWidth, kHeight, 7);
  return s;
}

const std::vector<WorkPixel>& referencePixels() {
  // The reference is the scene under a default Shot, with no motion.
  static const std::vector<WorkPixel> pixels = render(scene(), Shot{});
  return pixels;
}

FrameTransform handHeld() {
  // The tests check the found transform against these values: shift 7.3 and -4.6, rotation 1.5
  // degrees, scale 1.02.
  return similarityTransform(7.3, -4.6, 1.5, 1.02, kWidth, kHeight);
}

// Registers a frame of the given size to the reference.
FrameTransform registerPixels(const std::vector<WorkPixel>& frame, int width, int height,
                              const RegistrationOptions& options = {}) {
  // A new registrar is built for each call, so these helpers never reuse a prepared reference.
  const FrameRegistrar registrar(view(referencePixels(), kWidth, kHeight), options);
  return registrar.registerFrame(view(frame, width, height));
}

FrameTransform registerShot(const Shot& shot, const RegistrationOptions& options = {}) {
  return registerPixels(render(scene(), shot), kWidth, kHeight, options);
}

struct RecoveryCase {
  std::string name;
  double ev;
  double blurSigma;
};

class Recovery : public testing::TestWithParam<RecoveryCase> {};

TEST_P(Recovery, FindsTheKnownSimilarity) {
  const RecoveryCase& c = GetParam();
  const FrameTransform truth = handHeld();
  // The Shot carries the true motion, the exposure difference in stops and the blur, followed by a
  // number that differs from test to test.
  const FrameTransform found = registerShot({truth, c.ev, c.blurSigma, 3});
  ASSERT_TRUE(found.registered) << "correlation " << found.correlation;
  // The mean corner distance is under a tenth of a pixel.
  EXPECT_LT(meanCornerDistance(found, truth, kWidth, kHeight), 0.1);
  EXPECT_NEAR(found.rotationDegrees, 1.5, 0.02);
  // The scale is checked as a ratio, to within 0.05 percent of 1.02.
  EXPECT_NEAR(found.scale / 1.02, 1.0, 0.0005);
  EXPECT_NEAR(found.shiftX, 7.3, 0.1);
  EXPECT_NEAR(found.shiftY, -4.6, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    ExposureAndFocus, Recovery,
    testing::Values(RecoveryCase{"TwoStopsDarker", -2, 0}, RecoveryCase{"TwoStopsDarkerBlurred", -2, 2.5},
                    RecoveryCase{"ThreeStopsDarker", -3, 0}, RecoveryCase{"ThreeStopsBrighter", 3, 0},
                    RecoveryCase{"SameExposureBlurred", 0, 3.5}),
    [](const testing::TestParamInfo<RecoveryCase>& info) { return info.param.name; });

TEST(Registration, AnUnmovedFrameGivesTheIdentity) {
  const FrameTransform found = registerShot({identityTransform(), -1, 0, 5});
  ASSERT_TRUE(found.registered);
  EXPECT_LT(meanCornerDistance(found, identityTransform(), kWidth, kHeight), 0.05);
}

TEST(Registration, LargeMotionIsFoundFromTheCoarseSearch) {
  // About 72 pixels of shift together with a 4 degree turn, far beyond what refinement alone could
  // reach.
  const FrameTransform truth = similarityTransform(-61.4, 38.2, -4.0, 0.97, kWidth, kHeight);
  const FrameTransform found = registerShot({truth, 1, 0, 9});
  ASSERT_TRUE(found.registered);
  EXPECT_LT(meanCornerDistance(found, truth, kWidth, kHeight), 0.1);
}

TEST(Registration, PerspectiveModeRecoversAHomography) {
  // The nonzero bottom row makes this a true perspective change (keystone) that a similarity
  // cannot express.
  const double h[3][3] = {{1.01, 0.012, 4.5}, {-0.008, 0.995, -3.2}, {2.5e-5, -1.8e-5, 1}};
  const FrameTransform truth = transformFromMatrix(h, kWidth, kHeight);
  RegistrationOptions perspective;
  perspective.model = MotionModel::perspective;
  const FrameTransform found = registerShot({truth, -1.5, 0, 11}, perspective);
  ASSERT_TRUE(found.registered);
  EXPECT_LT(meanCornerDistance(found, truth, kWidth, kHeight), 0.1);
  // The similarity model cannot follow the keystone.
  const FrameTransform similar = registerShot({truth, -1.5, 0, 11});
  // The similarity model may refuse the frame; if it accepts, its corners must miss the truth by
  // more than half a pixel.
  if (similar.registered) {
    EXPECT_GT(meanCornerDistance(similar, truth, kWidth, kHeight), 0.5);
  }
}

TEST(Registration, UncoveredFramePixelsAreLeftOut) {
  const FrameTransform truth = handHeld();
  std::vector<WorkPixel> frame = render(scene(), {truth, -2, 0, 13});
  // A wide uncovered band holding nonsense colour.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < 120; ++x) frame[static_cast<size_t>(y) * kWidth + x] = {16383, 0, 16383, 0};
  const FrameTransform found = registerPixels(frame, kWidth, kHeight);
  ASSERT_TRUE(found.registered);
  EXPECT_LT(meanCornerDistance(found, truth, kWidth, kHeight), 0.1);
}

TEST(Registration, FrameOfOtherSizeIsRegistered) {
  // A frame 40 pixels narrower and 30 lower, showing the scene moved.
  const FrameTransform truth = handHeld();
  const std::vector<WorkPixel> full = render(scene(), {truth, 0, 0, 17});
  // A 600x440 crop from the top-left of the full render keeps pixel coordinates the same as in the
  // reference.
  const int w = kWidth - 40, h = kHeight - 30;
  std::vector<WorkPixel> frame(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      frame[static_cast<size_t>(y) * w + x] = full[static_cast<size_t>(y) * kWidth + x];
  const FrameTransform found = registerPixels(frame, w, h);
  ASSERT_TRUE(found.registered);
  EXPECT_LT(meanCornerDistance(found, truth, kWidth, kHeight), 0.1);
}

TEST(Registration, WarpingWithTheFoundTransformLaysTheFrameOverTheReference) {
  const FrameTransform truth = handHeld();
  const std::vector<WorkPixel> frame = render(scene(), {truth, 0, 0, 19});
  const FrameRegistrar registrar(view(referencePixels(), kWidth, kHeight), {});
  const FrameTransform found = registrar.registerFrame(view(frame, kWidth, kHeight));
  ASSERT_TRUE(found.registered);
  std::vector<WorkPixel> canvas(frame.size());
  // The canvas has the reference's size; canvas pixels that no frame pixel reaches keep alpha 0
  // and are skipped below.
  warpFrame(view(frame, kWidth, kHeight), found, canvas.data(), kWidth, kHeight);
  double sum = 0, unwarped = 0;
  int count = 0;
  for (size_t i = 0; i < canvas.size(); ++i) {
    if (canvas[i].a == 0) continue;
    sum += std::abs(canvas[i].g - referencePixels()[i].g);
    unwarped += std::abs(frame[i].g - referencePixels()[i].g);
    ++count;
  }
  // At least 80 percent of the canvas must be covered.
  ASSERT_GT(count, kWidth * kHeight * 8 / 10);
  // What is left is mostly the noise of both renderings (6 levels each).
  EXPECT_LT(sum / count, 12.0);
  // Before warping, the difference must be at least five times the difference after it.
  EXPECT_GT(unwarped / count, 5 * sum / count);
}

TEST(Registration, OneRegistrarGivesTheSameAnswersAgainAndFromTwoThreads) {
  // The reference is prepared once and must come out of every use as it
  // went in.
  const FrameTransform truths[3] = {handHeld(), similarityTransform(-3, 5, -0.7, 0.99, kWidth, kHeight),
                                    similarityTransform(12, 1, 0.3, 1.01, kWidth, kHeight)};
  std::vector<std::vector<WorkPixel>> frames;
  // Exposures -1, 0 and 1 with blur 0, 1.5 and 3.
  for (int i = 0; i < 3; ++i) frames.push_back(render(scene(), {truths[i], -1.0 + i, 1.5 * i, 41u + i}));
  const FrameRegistrar registrar(view(referencePixels(), kWidth, kHeight), {});
  std::vector<FrameTransform> first;
  for (const auto& f : frames) first.push_back(registrar.registerFrame(view(f, kWidth, kHeight)));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(first[i].registered) << i;
    EXPECT_LT(meanCornerDistance(first[i], truths[i], kWidth, kHeight), 0.1) << i;
  }
  std::vector<FrameTransform> again(3);
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&, i] { again[i] = registrar.registerFrame(view(frames[i], kWidth, kHeight)); });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 3; ++i)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(again[i].matrix[r][c], first[i].matrix[r][c]) << i;
}

TEST(Registration, ChainingThroughANeighbourFindsTheWholeMotion) {
  // Reference -> neighbour -> frame, as for the far end of a focus stack.
  const FrameTransform toNeighbour = similarityTransform(4, -2, 0.5, 1.01, kWidth, kHeight);
  const FrameTransform neighbourToFrame = similarityTransform(3.3, -2.6, 1.0, 1.0099, kWidth, kHeight);
  // The frame's true motion is the two steps composed.
  const FrameTransform whole = chainTransforms(toNeighbour, neighbourToFrame, kWidth, kHeight);
  const std::vector<WorkPixel> neighbour = render(scene(), {toNeighbour, 0, 1, 47});
  const std::vector<WorkPixel> frame = render(scene(), {whole, 0, 2, 53});
  const FrameRegistrar toReference(view(referencePixels(), kWidth, kHeight), {});
  const FrameRegistrar toNeighbourFrame(view(neighbour, kWidth, kHeight), {});
  const FrameTransform first = toReference.registerFrame(view(neighbour, kWidth, kHeight));
  const FrameTransform second = toNeighbourFrame.registerFrame(view(frame, kWidth, kHeight));
  ASSERT_TRUE(first.registered && second.registered);
  const FrameTransform chained = chainTransforms(first, second, kWidth, kHeight);
  EXPECT_TRUE(chained.registered);
  EXPECT_LT(meanCornerDistance(chained, whole, kWidth, kHeight), 0.1);
  // Scales multiply and rotations add: 0.5 + 1.0 = 1.5 degrees.
  EXPECT_NEAR(chained.scale, 1.01 * 1.0099, 0.0005);
  EXPECT_NEAR(chained.rotationDegrees, 1.5, 0.02);
}

struct RefusalCase {
  std::string name;
  std::vector<WorkPixel> (*make)();
};

std::vector<WorkPixel> otherScene() {
  return render(makeScene(kWidth, kHeight, 99), {handHeld(), 0, 0, 23});
}

std::vector<WorkPixel> pureNoise() {
  // Seed 29; each pixel is one grey value between 0 and WORK_MAX, fully opaque.
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> value(0, WORK_MAX);
  std::vector<WorkPixel> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (WorkPixel& p : pixels) {
    const auto v = static_cast<int16_t>(value(rng));
    p = {v, v, v, ALPHA_OPAQUE};
  }
  return pixels;
}

std::vector<WorkPixel> flatGrey() {
  return std::vector<WorkPixel>(static_cast<size_t>(kWidth) * kHeight,
                                WorkPixel{6000, 6000, 6000, ALPHA_OPAQUE});
}

// The scene moved so far that only a sliver of it overlaps the reference.
std::vector<WorkPixel> slidAway() {
  // A 520-pixel shift on a 640-pixel width leaves about 120 columns of overlap.
  return render(scene(), {similarityTransform(520, 10, 0, 1, kWidth, kHeight), 0, 0, 31});
}

std::vector<WorkPixel> allUncovered() {
  std::vector<WorkPixel> pixels = render(scene(), Shot{});
  // Alpha 0 on every pixel: nothing in the frame is covered.
  for (WorkPixel& p : pixels) p.a = 0;
  return pixels;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, IsNotRegistered) {
  const FrameRegistrar registrar(view(referencePixels(), kWidth, kHeight), {});
  const std::vector<WorkPixel> frame = GetParam().make();
  const FrameTransform found = registrar.registerFrame(view(frame, kWidth, kHeight));
  EXPECT_FALSE(found.registered) << "correlation " << found.correlation << " shift "
                                 << found.shiftX << "," << found.shiftY;
  // A refused frame must come back with exactly the identity, so it is used as shot.
  EXPECT_LT(meanCornerDistance(found, identityTransform(), kWidth, kHeight), 1e-12)
      << "a refused frame is used as shot";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Refusal,
    testing::Values(RefusalCase{"OtherContent", otherScene}, RefusalCase{"PureNoise", pureNoise},
                    RefusalCase{"FlatGrey", flatGrey}, RefusalCase{"TooLittleOverlap", slidAway},
                    RefusalCase{"NothingCovered", allUncovered}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(Registration, FlatReferenceRegistersNothing) {
  const std::vector<WorkPixel> flat = flatGrey();
  const FrameRegistrar registrar(view(flat, kWidth, kHeight), {});
  // A flat reference has no structure to match against, so the registrar reports itself unusable
  // and refuses every frame.
  EXPECT_FALSE(registrar.usable());
  EXPECT_FALSE(registrar.registerFrame(view(referencePixels(), kWidth, kHeight)).registered);
}

TEST(Registration, TinyFramesAreRefused) {
  // 16x16 is refused both as reference and as frame.
  const std::vector<WorkPixel> tiny(16 * 16, WorkPixel{100, 200, 300, ALPHA_OPAQUE});
  const FrameRegistrar registrar(view(tiny, 16, 16), {});
  EXPECT_FALSE(registrar.usable());
  const FrameRegistrar normal(view(referencePixels(), kWidth, kHeight), {});
  EXPECT_FALSE(normal.registerFrame(view(tiny, 16, 16)).registered);
}

TEST(Registration, HalvedRefinementStaysSubPixel) {
  // Frames above the pixel limit are refined on a halved copy.
  RegistrationOptions halved;
  // Half the frame's pixel count forces the halved copy; the tolerance widens to 0.15 pixels.
  halved.refinePixelLimit = kWidth * kHeight / 2;
  const FrameTransform truth = handHeld();
  const FrameTransform found = registerShot({truth, -2, 0, 37}, halved);
  ASSERT_TRUE(found.registered);
  EXPECT_LT(meanCornerDistance(found, truth, kWidth, kHeight), 0.15);
}

}  // namespace
