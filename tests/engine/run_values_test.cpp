// Values that would ruin a run without a word: levels settings that are
// no number, and inputs placed so far apart that their canvas cannot fit
// in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/canvas_memory.h"

#include "tests/engine/image_test_support.h"
#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

struct LevelsValue {
  const char* option;
  const char* value;
  const char* line;
};

void PrintTo(const LevelsValue& c, std::ostream* os) { *os << c.option << " " << c.value; }

class LevelsValues : public ::testing::TestWithParam<LevelsValue> {};

// Reset with a line, as -t and -k are, instead of an all-black result.
TEST_P(LevelsValues, NonFiniteValueIsResetWithALine) {
  const LevelsValue& c = GetParam();
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), -30);
  programrun::writeFrame(s.file("b.jpg"), 30);
  const testsupport::RunResult r = s.run({c.option, c.value, "-o", "r.tif", "a.jpg", "b.jpg"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, std::string(c.line) + "\n")) << r.output;
  const fixtures::TiffImage result = fixtures::readTiff(s.file("r.tif"));
  ASSERT_TRUE(result.ok);
  int brightest = 0;
  for (size_t i = 0; i < result.data.size(); ++i)
    if (i % static_cast<size_t>(result.samples) < 3) brightest = std::max(brightest, result.data[i]);
  EXPECT_GT(brightest, 100) << "the result is black";
}

INSTANTIATE_TEST_SUITE_P(
    Program, LevelsValues,
    ::testing::Values(LevelsValue{"--gLevelsBP", "nan", "Invalid levels black point value...resetting"},
                      LevelsValue{"--gLevelsBP", "-inf", "Invalid levels black point value...resetting"},
                      LevelsValue{"--gLevelsWP", "inf", "Invalid levels white point value...resetting"},
                      LevelsValue{"--gLevelsWP", "nan", "Invalid levels white point value...resetting"},
                      LevelsValue{"--gLevelsFactor", "nan", "Invalid levels factor value...resetting"},
                      LevelsValue{"--gLevelsFactor", "inf", "Invalid levels factor value...resetting"},
                      LevelsValue{"--gLevelsWeight", "nan", "Invalid levels weight value...resetting"},
                      LevelsValue{"--gLevelsWeight", "inf", "Invalid levels weight value...resetting"}));

// A position tag far from the others: refused at once, naming the canvas
// and the input, instead of taking all memory and minutes before failing.
TEST(Program, CanvasLargerThanMemoryIsRefusedAtOnce) {
  for (const int32_t far : {2000000000, 2147483520}) {
    SCOPED_TRACE(far);
    Scratch s;
    const auto pattern = [](int x, int y, int c) { return (x * 5 + y * 3 + c * 40) % 256; };
    fixtures::writeTiff(s.file("near.tif"), Region{0, 0, 32, 24}, 3, pattern);
    fixtures::writeTiff(s.file("far.tif"), Region{far, 0, 100, 24}, 3, pattern);
    fixtures::writeTiff(s.file("other.tif"), Region{10, 4, 32, 24}, 3, pattern);
    const testsupport::RunResult r = s.run({"-o", "r.tif", "near.tif", "far.tif", "other.tif"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // (The position passes through a float of inches: the width is near far + 100.)
    EXPECT_TRUE(contains(r.output, "\nFatal Error: The output canvas of " + std::to_string(far).substr(0, 7)))
        << r.output;
    EXPECT_TRUE(contains(r.output, "x28 pixels needs ")) << r.output;
    EXPECT_TRUE(contains(r.output, "by the placement of far.tif)\n")) << r.output;
    EXPECT_FALSE(contains(r.output, "Analyzing")) << r.output;
    EXPECT_FALSE(testsupport::pathExists(s.file("r.tif")));
  }
}

TEST(CanvasMemory, BlamesTheInputWithoutWhichTheCanvasIsSmallest) {
  struct Case {
    std::vector<Region> regions;
    size_t culprit;
  };
  const Case cases[] = {
      {{{0, 0, 10, 10}}, 0},
      {{{0, 0, 10, 10}, {100000, 0, 10, 10}, {5, 5, 10, 10}}, 1},
      {{{-90000, 0, 10, 10}, {0, 0, 10, 10}, {3, 3, 10, 10}}, 0},
      {{{0, 0, 10, 10}, {2, 2, 10, 10}, {0, 500000, 10, 10}}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(inputWideningCanvas(c.regions), c.culprit);
}

TEST(CanvasMemory, FittingCanvasPasses) {
  const Region canvas{0, 0, 100, 100};
  checkCanvasFits(canvas, {canvas}, {"a.tif"}, 100 * 100 * 8);
  EXPECT_ENGINE_ERROR(checkCanvasFits(canvas, {canvas}, {"a.tif"}, 100 * 100 * 8 - 1), 1,
                      "Fatal Error: ");
}

}  // namespace
