// JPEG inputs and results as a user meets them through the orvane program:
// damaged and greyscale inputs end the run clearly, a JPEG result name
// gives a real JPEG of the asked quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/image_format.h"
#include "engine/io/jpeg_io.h"

#include "tests/engine/jpeg_fixture.h"
#include "tests/support/test_support.h"

using testsupport::pathExists;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Each test gets its own working directory, which is the program's current directory, so bare file
// names in the arguments resolve there. A separate directory serves as TMPDIR.
class JpegEngine : public ::testing::Test {
 protected:
  // The engine binary is put in front of the arguments, and TMPDIR is set only in the child's
  // environment.
  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), ORVANE_BIN);
    return testsupport::runProgram(args, work.path(), {"TMPDIR=" + tmp.path()});
  }

  // A 64 x 48 frame of a smooth scene at the given brightness.
  void writeFrame(const std::string& name, int brightness) {
    // Values are brightness + x + y + 20 per channel, capped at 255. At brightness 140 the far
    // corner's blue would be 140 + 63 + 47 + 40 = 290, so it saturates. The final 0 asks for a
    // baseline JPEG at quality 95.
    std::vector<uint8_t> rgb(64 * 48 * 3);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        for (int c = 0; c < 3; ++c)
          rgb[(y * 64 + x) * 3 + c] =
              static_cast<uint8_t>(std::min(255, brightness + x + y + 20 * c));
    ASSERT_EQ(writeJpeg(work.file(name), rgb.data(), 64, 48, 95, 0), 0);
  }

  TempDir work;
  TempDir tmp;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// Keeping two thirds of b.jpg leaves its header readable, so the failure comes while the pixels
// are read. The message names the file, and no partial out.tif may be left behind.
TEST_F(JpegEngine, TruncatedInputEndsTheRunWithAFatalError) {
  writeFrame("a.jpg", 40);
  writeFrame("b.jpg", 120);
  const std::string bytes = readFile(work.file("b.jpg"));
  writeFile(work.file("b.jpg"), bytes.substr(0, bytes.size() * 2 / 3));
  RunResult r = run({"-o", "out.tif", "a.jpg", "b.jpg"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "Fatal Error: Premature end of JPEG file (b.jpg)")) << r.output;
  EXPECT_FALSE(pathExists(work.file("out.tif")));
}

// Thirty bytes are too few for a whole header, so the run must stop before it prints any Analyzing
// line.
TEST_F(JpegEngine, CutHeaderEndsTheRunBeforeAnyWork) {
  writeFrame("a.jpg", 40);
  writeFile(work.file("b.jpg"), readFile(work.file("a.jpg")).substr(0, 30));
  RunResult r = run({"-o", "out.tif", "a.jpg", "b.jpg"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "Fatal Error: ")) << r.output;
  EXPECT_FALSE(contains(r.output, "Analyzing")) << r.output;
}

// The grey frame is 48 x 40 while a.jpg is 64 x 48, yet the run still succeeds and analyses the
// grey file by name.
TEST_F(JpegEngine, GreyscaleInputIsFusedLikeAGreyTiff) {
  writeFrame("a.jpg", 40);
  ASSERT_TRUE(jpegfixture::writeGreyJpeg(work.file("grey.jpg"), 48, 40));
  RunResult r = run({"-o", "out.tif", "a.jpg", "grey.jpg"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Analyzing grey.jpg")) << r.output;
  EXPECT_TRUE(pathExists(work.file("out.tif")));
}

// -j sets the JPEG quality of the result. Both results must be real JPEG files with the input size
// and three components, and the quality-20 file must be smaller than the quality-98 one.
TEST_F(JpegEngine, JpegResultHasTheAskedQualityAndNoTiffData) {
  writeFrame("a.jpg", 40);
  writeFrame("b.jpg", 140);
  RunResult low = run({"-j", "20", "-o", "low.jpg", "a.jpg", "b.jpg"});
  ASSERT_EQ(low.exitCode, 0) << low.output;
  RunResult high = run({"-j", "98", "-o", "high.jpg", "a.jpg", "b.jpg"});
  ASSERT_EQ(high.exitCode, 0) << high.output;
  for (const char* name : {"low.jpg", "high.jpg"}) {
    EXPECT_TRUE(isJpegFile(work.file(name))) << name;
    int w = 0, h = 0, c = 0, b = 0;
    ASSERT_EQ(probeJpeg(work.file(name), w, h, c, b), 0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(c, 3);
  }
  EXPECT_LT(readFile(work.file("low.jpg")).size(), readFile(work.file("high.jpg")).size());
}

// "II*" starts like a little-endian TIFF header but ends before it is complete, so the read fails.
// Plain text under a .jpg name is refused as an unknown format, so the extension alone does not
// decide the reader.
TEST_F(JpegEngine, ShortAndUnknownInputsEndTheRun) {
  writeFrame("a.jpg", 40);
  writeFile(work.file("tiny.tif"), "II*");
  RunResult r = run({"-o", "out.tif", "a.jpg", "tiny.tif"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "Fatal Error: Cannot read from file")) << r.output;
  writeFile(work.file("text.jpg"), "just some words, no picture");
  r = run({"-o", "out.tif", "a.jpg", "text.jpg"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "Fatal Error: Unknown image file format")) << r.output;
}
