// The whole engine run as a user starts it, on small generated brackets
// and on the sample photographs: results, console lines, the temporary
// folder after the run, and bad input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>


#include "engine/imaging/pixel.h"
#include "engine/io/jpeg_io.h"
#include "engine/io/preprocess.h"

#include "tests/engine/dng_fixture.h"
#include "tests/engine/fusion_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::countOf;
using testsupport::runProgram;

// Sanitizer builds run slower, so the focus-stack test uses a smaller preview box in them.
constexpr bool kSanitized = testsupport::kSanitizedBuild;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Scene radiance in 0..1 with smooth areas, edges and colour.
double radiance(int x, int y, int c) {
  // A ramp over x that repeats every 64 pixels, in bands of 16 rows at full and at 0.3 strength in
  // turn; e.g. x = 32, y = 0 gives 0.02 + 0.9 × 0.5 × 0.3 = 0.155.
  const double base = 0.02 + 0.9 * (x % 64) / 64.0 * ((y / 16) % 2 ? 1.0 : 0.3);
  // Green and blue are 0.8 and 0.6 of red, so the scene has colour; the cap keeps every value at
  // or below 1.
  return std::min(1.0, base * (c == 0 ? 1.0 : c == 1 ? 0.8 : 0.6));
}

// 8-bit sample of the scene shot `stops` brighter than the reference.
int shot(int x, int y, int c, double stops) {
  // Each stop doubles the radiance, and anything past 1 clips, so bright frames lose the top of
  // the ramp.
  const double v = std::min(1.0, radiance(x, y, c) * std::pow(2.0, stops));
  // Gamma 1/2.2 encoding: radiance 0.155 at +2 stops gives 0.62, and 255 × 0.62^(1/2.2) ≈ 205.
  return static_cast<int>(255 * std::pow(v, 1 / 2.2));
}

// Runs the program as a separate process in a working folder of its own, with TMPDIR pointing at a
// second folder, so files left in the temporary folder can be told apart from inputs and results.
class EngineRun : public ::testing::Test {
 protected:
  testsupport::RunResult run(std::vector<std::string> args) {
    // The binary path goes first, in the place of the program name.
    args.insert(args.begin(), ORVANE_BIN);
    return runProgram(args, work_.path(), {"TMPDIR=" + tmp_.path()});
  }
  std::string file(const std::string& name) const { return work_.file(name); }

  // Files of the run left in the engine's temporary folder, cache files
  // excepted.
  std::vector<std::string> tempLeft() const {
    // The engine's temporary folder is named after the effective user id; if the run never created
    // it, nothing is left.
    const std::string dir = tmp_.path() + "/orvane-" + std::to_string(geteuid());
    std::vector<std::string> left;
    if (!testsupport::pathExists(dir)) return left;
    for (const std::string& name : testsupport::listDir(dir))
      if (name.find("_cache.tif") == std::string::npos) left.push_back(name);
    return left;
  }

  // Writes one generated frame per stop into the working folder, named stem + index + ext, and
  // returns the bare names; these resolve because runs start in that folder.
  std::vector<std::string> bracket(const std::string& stem, std::vector<double> stops,
                                   const std::string& ext = ".tif", int width = 96,
                                   int height = 64) {
    std::vector<std::string> names;
    for (size_t i = 0; i < stops.size(); ++i) {
      const std::string name = stem + std::to_string(i) + ext;
      const double s = stops[i];
      // Captures the stop by value, so each frame keeps its own exposure.
      auto fn = [s](int x, int y, int c) { return shot(x, y, c, s); };
      if (ext == ".jpg") fixtures::writeJpegFile(file(name), width, height, fn);
      else fixtures::writeTiff(file(name), Region{0, 0, width, height}, 3, fn);
      names.push_back(name);
    }
    return names;
  }

  testsupport::TempDir work_;
  testsupport::TempDir tmp_;
};

// The result is an 8-bit RGBA TIFF of the given size.
void expectRgba8(const fixtures::TiffImage& image, int width, int height) {
  // An ASSERT here only returns from this helper, so callers check image.ok again before they read
  // pixels.
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, height);
  EXPECT_EQ(image.samples, 4);
  EXPECT_EQ(image.bits, 8);
}

// Takes the first list by value and appends the second, so options and input names can be joined
// in one expression.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(EngineRun, ExposureBracketGivesAnRgbaTiffAtCanvasSizeAndCleansUp) {
  // Frames two stops apart are too far apart to group, so iteration 1 finds no group and all three
  // go to iteration 2.
  auto inputs = bracket("b", {-2, 0, 2});
  auto r = run(concat({"-o", "out.tif"}, inputs));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "[3/3] Analyzing b2.tif")) << r.output;
  EXPECT_TRUE(contains(r.output, "Iteration 1: No similar exposures found\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "Iteration 2: 3 images remain to be fused\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "Writing out.tif\n"));
  auto image = fixtures::readTiff(file("out.tif"));
  expectRgba8(image, 96, 64);
  ASSERT_TRUE(image.ok);
  // All three inputs cover the whole canvas, so alpha is fully opaque.
  EXPECT_EQ(image.at(10, 10, 3), 255);
  EXPECT_EQ(tempLeft(), std::vector<std::string>{});
}

TEST_F(EngineRun, JpegOutputNameGivesARealJpeg) {
  auto inputs = bracket("j", {-1, 1}, ".jpg");
  auto r = run(concat({"-o", "result.jpg"}, inputs));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string bytes = testsupport::readFile(file("result.jpg"));
  ASSERT_GE(bytes.size(), 2u);
  // Every JPEG file begins with 0xFF 0xD8: only the output name chose the format, and the content
  // must follow it.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
  int w = 0, h = 0, comps = 0, bits = 0;
  ASSERT_EQ(probeJpeg(file("result.jpg"), w, h, comps, bits), 0);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 64);
  EXPECT_EQ(comps, 3);
  EXPECT_EQ(tempLeft(), std::vector<std::string>{});
}

TEST_F(EngineRun, SixteenBitOutputOnRequest) {
  auto inputs = bracket("s", {-1, 1});
  auto r = run(concat({"-a", "16", "-o", "deep.tif"}, inputs));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto image = fixtures::readTiff(file("deep.tif"));
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.bits, 16);
  EXPECT_EQ(image.samples, 4);
  // With 16 bits an opaque alpha is 65535 rather than 255.
  EXPECT_EQ(image.at(5, 5, 3), 65535);
}

TEST_F(EngineRun, SixteenBitInputsGiveSixteenBitOutputAutomatically) {
  for (int i = 0; i < 2; ++i)
    fixtures::writeTiff(file("w" + std::to_string(i) + ".tif"), Region{0, 0, 40, 30}, 6,
                        [i](int x, int y, int c) { return shot(x, y, c, i * 2 - 1) * 257; });
  // -a 12 is asked for, yet the 16-bit inputs must raise the result to 16 bits.
  auto r = run({"-a", "12", "-o", "auto.tif", "w0.tif", "w1.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(fixtures::readTiff(file("auto.tif")).bits, 16);
}

TEST_F(EngineRun, BracketingAddsCopiesAroundEachInputInOrder) {
  auto inputs = bracket("a", {0, 0});
  // With -b 1.5 each input gets one copy 1.5 stops darker and one 1.5 stops brighter, so 2 inputs
  // give 6 images.
  auto r = run(concat({"-b", "1.5", "-v", "-o", "br.tif"}, inputs));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Each of the two inputs is pre-processed twice, once for each copy.
  EXPECT_EQ(countOf(r.output, "[1/2] Pre-Processing "), 2);
  EXPECT_EQ(countOf(r.output, "[2/2] Pre-Processing "), 2);
  EXPECT_TRUE(contains(r.output, "Adjusting exposure by -1.50 stops\n"));
  EXPECT_TRUE(contains(r.output, "Adjusting exposure by 1.50 stops\n"));
  EXPECT_TRUE(contains(r.output, "Input Images: 6\n"));
  // The list printed with -v: a-, a, a+, b-, b, b+.
  const size_t list = r.output.find("Input file list:\n");
  ASSERT_NE(list, std::string::npos) << r.output;
  std::vector<size_t> at;
  // The copies' names carry the stop without the decimal point, with a minus for the darker copy:
  // 1.5 becomes 15.
  for (const char* part : {"a0-15_exp_", "  a0.tif", "a015_exp_", "a1-15_exp_", "  a1.tif", "a115_exp_"})
    at.push_back(r.output.find(part, list));
  for (size_t i = 0; i < at.size(); ++i) ASSERT_NE(at[i], std::string::npos) << i << r.output;
  // Increasing positions mean each input sits between its darker and its brighter copy, and all
  // three entries for the first input come before those for the second.
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << r.output.substr(list, 600);
  // The exposure-adjusted copies are gone afterwards.
  EXPECT_EQ(tempLeft(), std::vector<std::string>{});
}

TEST_F(EngineRun, SecondPreviewRunReadsTheCache) {
  // Frames of 800 × 400 fitted into 400 × 300 keep their 2:1 shape, which gives a 400 × 200
  // preview.
  auto inputs = bracket("p", {-1, 0, 1}, ".tif", 800, 400);
  auto first = run(concat({"--gConstrain", "400x300", "-o", "prev1.jpg"}, inputs));
  ASSERT_EQ(first.exitCode, 0) << first.output;
  // On the first run each of the three inputs shows '.tif>' and none shows '.tif<'; the second
  // run, the one that reads the cache, shows the reverse.
  EXPECT_EQ(countOf(first.output, ".tif>"), 3) << first.output;
  EXPECT_EQ(countOf(first.output, ".tif<"), 0);
  auto second = run(concat({"--gConstrain", "400x300", "-o", "prev2.jpg"}, inputs));
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(countOf(second.output, ".tif<"), 3) << second.output;
  EXPECT_EQ(countOf(second.output, ".tif>"), 0);
  int w = 0, h = 0, comps = 0, bits = 0;
  ASSERT_EQ(probeJpeg(file("prev2.jpg"), w, h, comps, bits), 0);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);
  // Reading from the cache must give the same bytes as the run that filled it.
  EXPECT_EQ(testsupport::readFile(file("prev1.jpg")), testsupport::readFile(file("prev2.jpg")));
  EXPECT_EQ(tempLeft(), std::vector<std::string>{});
}

TEST_F(EngineRun, LevelCountIsLimitedByTheCanvas) {
  auto inputs = bracket("l", {-1, 1}, ".tif", 100, 80);
  struct Case {
    const char* levels;
    const char* line;
  };
  // 20 levels do not fit a 100 × 80 canvas, which takes 6 at most; the negative request is
  // reported as shown and the run uses 1 level.
  for (const Case& c : {Case{"20", "Cannot use 20 levels...using 6 levels instead\n"},
                        Case{"-10", "Cannot use -5 levels...using 1 levels instead\n"}}) {
    auto r = run(concat({"-l", c.levels, "-o", "lv.tif"}, inputs));
    // Too many or too few levels only bring a warning; the run still succeeds.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.output, c.line)) << r.output;
  }
}

TEST_F(EngineRun, AutomaticNameGoesToTheCurrentFolder) {
  fixtures::writeTiff(file("a_1.tif"), Region{0, 0, 32, 24}, 3, [](int x, int y, int c) { return shot(x, y, c, -1); });
  fixtures::writeTiff(file("a_3.tif"), Region{0, 0, 32, 24}, 3, [](int x, int y, int c) { return shot(x, y, c, 1); });
  // Without -o, the result name is built from the first and last input stems followed by the
  // settings, and the file is written to the working folder.
  auto r = run({file("a_1.tif"), file("a_3.tif")});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string name = "a_1-a_3_fused_l0_e100_c0_s0_br00_co00_sh00_hi00_fs01_fh01.tif";
  EXPECT_TRUE(contains(r.output, "Output: " + name + "\n")) << r.output;
  EXPECT_TRUE(fixtures::readTiff(file(name)).ok);
}

// Two inputs placed by their position tags: (0, 0) and (40, 30), both
// 100 x 50, give a 140 x 80 canvas whose uncovered corners stay
// transparent, for inputs with and without alpha.
TEST_F(EngineRun, PositionedTiffsArePlacedOnTheirUnionCanvas) {
  // 3 samples per pixel without alpha and 4 with it; both must give the same canvas.
  for (int layout : {3, 4}) {
    SCOPED_TRACE(layout);
    auto fnA = [](int x, int y, int c) { return c == 3 ? 255 : shot(x, y, c, -1); };
    // The second image samples the scene shifted by its position, so the content of the two images
    // matches where they overlap.
    auto fnB = [](int x, int y, int c) { return c == 3 ? 255 : shot(x + 40, y + 30, c, 1); };
    fixtures::writeTiff(file("pa.tif"), Region{0, 0, 100, 50}, layout, fnA);
    fixtures::writeTiff(file("pb.tif"), Region{40, 30, 100, 50}, layout, fnB);
    auto r = run({"-o", "union.tif", "pa.tif", "pb.tif"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto image = fixtures::readTiff(file("union.tif"));
    ASSERT_TRUE(image.ok);
    // The union of (0,0)-(100,50) and (40,30)-(140,80) is 140 × 80.
    EXPECT_EQ(image.width, 140);
    EXPECT_EQ(image.height, 80);
    EXPECT_EQ(image.at(139, 0, 3), 0);   // right of a, above b
    EXPECT_EQ(image.at(0, 79, 3), 0);    // below a, left of b
    // (120, 20) lies to the right of a and above b, so neither image covers it.
    EXPECT_EQ(image.at(120, 20, 3), 0);
    EXPECT_EQ(image.at(0, 0, 3), 255);
    EXPECT_EQ(image.at(139, 79, 3), 255);
    EXPECT_EQ(image.at(60, 40, 3), 255);  // both
    // Uncovered canvas must not darken the covered edge of an image.
    EXPECT_GT(image.at(99, 10, 0), 0);
    EXPECT_EQ(tempLeft(), std::vector<std::string>{});
  }
}

TEST_F(EngineRun, SimilarFramesAreFocusBlendedFirst) {
  // Two frames half a stop apart form a group; the third stands alone.
  auto inputs = bracket("g", {0, 0.1, 3});
  auto r = run(concat({"-f", "-o", "grouped.tif"}, inputs));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The group of two is blended in iteration 1, which leaves its blend and the third frame: 2
  // images for iteration 2.
  EXPECT_TRUE(contains(r.output, "Iteration 1: 3 images remain to be fused in 1 groups\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "Iteration 2: 2 images remain to be fused\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "fcsblend01_t_841.tif")) << r.output;
  // -f keeps the group image, and only that.
  EXPECT_EQ(tempLeft(), std::vector<std::string>{"fcsblend01_t_841.tif"});
}

TEST_F(EngineRun, OneGroupHoldingEverythingBecomesTheResult) {
  // Five frames within 0.1 stop of each other form one group; its blend becomes the result, so
  // iteration 2 has nothing left and no group file stays.
  auto inputs = bracket("e", {0, 0, 0.05, 0.1, 0.1});
  auto r = run(concat({"-o", "single.tif"}, inputs));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Iteration 1: 5 images remain to be fused in 1 groups\n"));
  EXPECT_TRUE(contains(r.output, "Iteration 2: No images remain to be fused\n")) << r.output;
  EXPECT_TRUE(fixtures::readTiff(file("single.tif")).ok);
  EXPECT_EQ(tempLeft(), std::vector<std::string>{});
}

TEST_F(EngineRun, OneIterationFusesEverythingWithTheSecondSettings) {
  auto inputs = bracket("o", {0, 0, 0});
  // -p 1 runs a single pass: there is no 'Iteration 1' line, and all three frames are fused in
  // iteration 2.
  auto r = run(concat({"-p", "1", "-o", "one.tif"}, inputs));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(contains(r.output, "Iteration 1")) << r.output;
  EXPECT_TRUE(contains(r.output, "Iteration 2: 3 images remain to be fused\n"));
}

TEST_F(EngineRun, DebugFilesAreKeptOnlyWithD) {
  auto inputs = bracket("d", {-1, 1});
  auto r = run(concat({"-d", "-o", "dbg.tif"}, inputs));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto left = tempLeft();
  // Files with '_l_' in their names stay in the temporary folder only because of -d.
  EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& n) {
    return n.find("_l_") != std::string::npos;
  }));
}

// Bad input: one "Fatal Error: " line, exit status 1, inputs untouched,
// no result and no temporary file left.
TEST_F(EngineRun, BadInputEndsTheRunCleanly) {
  auto good = bracket("ok", {-1, 1}, ".jpg");
  const std::string goodBytes = testsupport::readFile(file(good[0]));
  // Four bad inputs: text that is no image, a two-byte file, the first half of a good JPEG, and a
  // folder that has an image's name.
  testsupport::writeFile(file("junk.tif"), "this is no image at all");
  testsupport::writeFile(file("short.tif"), "II");
  testsupport::writeFile(file("cut.jpg"), goodBytes.substr(0, goodBytes.size() / 2));
  mkdir(file("folder.jpg").c_str(), 0755);
  struct Case {
    const char* input;
    const char* message;
  };
  // Each bad input sits between two good ones, so the run has already begun when it fails.
  for (const Case& c : {Case{"missing.jpg", "Fatal Error: Cannot open input file missing.jpg"},
                        Case{"folder.jpg", "Fatal Error: Input folder.jpg is not a file"},
                        Case{"junk.tif", "Fatal Error: Unknown image file format"},
                        Case{"short.tif", "Fatal Error: Cannot read from file"},
                        Case{"cut.jpg", "Fatal Error: "}}) {
    SCOPED_TRACE(c.input);
    auto r = run({"-o", "never.tif", good[0], c.input, good[1]});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // Exactly one fatal line, however far the failure spreads.
    EXPECT_EQ(countOf(r.output, "Fatal Error: "), 1) << r.output;
    EXPECT_TRUE(contains(r.output, c.message)) << r.output;
    EXPECT_FALSE(testsupport::pathExists(file("never.tif")));
    EXPECT_EQ(tempLeft(), std::vector<std::string>{});
  }
  // The good input is unchanged after all five failed runs.
  EXPECT_EQ(testsupport::readFile(file(good[0])), goodBytes);
}

// Images may be analysed several at a time; the console still shows one
// complete line per image, in input order.
TEST_F(EngineRun, AnalysisLinesKeepTheInputOrder) {
  const auto names = bracket("step", {-2, -1, 0, 1, 2}, ".jpg");
  auto r = run({"-v", "-o", "out.tif", names[0], names[1], names[2], names[3], names[4]});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const size_t levelsAt = r.output.find("Levels: ");
  ASSERT_NE(levelsAt, std::string::npos);
  // 'Levels: ' is 8 characters long; stoi reads the number after it, which is the count of dots
  // each analysis line gets.
  const int levels = std::stoi(r.output.substr(levelsAt + 8));
  size_t at = r.output.find("[1/5]");
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    // Each line holds the index, the name, one dot per level, and then the exposure in verbose
    // mode.
    const std::string head = "[" + std::to_string(k + 1) + "/5] Analyzing " + names[k] +
                             std::string(static_cast<size_t>(levels), '.') + "(exposure=";
    ASSERT_EQ(r.output.compare(at, head.size(), head), 0) << r.output;
    // Moves to the start of the next line; the fifth line must be followed directly by 'Iteration
    // 1:'.
    at = r.output.find('\n', at) + 1;
  }
  EXPECT_EQ(r.output.compare(at, 12, "Iteration 1:"), 0) << r.output;
}

// The output without the "Mem|..." and "File|..." lines of -dm, which
// start wherever the trace happens, also in the middle of a line.
std::string withoutTraceLines(std::string text) {
  for (const char* tag : {"Mem|", "File|"}) {
    // The search restarts at the same position, because erasing brought the rest of the text
    // forward.
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at)) {
      const size_t end = text.find('\n', at);
      // Erases from the tag through its newline, or to the end when no newline follows; e.g. 'ok
      // Mem|x', a newline, then 'next' becomes 'ok next'.
      text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
  }
  return text;
}

// -dm traces every allocation, so it keeps the analysis to one image at a
// time: apart from the trace, the run must be the same, also when two
// images share their temporary file names (same base name, and folder
// names with the same letters give the same name checksum).
TEST_F(EngineRun, ParallelAnalysisGivesTheSameRunAsOneImageAtATime) {
  const auto names = bracket("p", {-2, -1, 0, 1, 2}, ".jpg", 160, 120);
  // ab and ba are folder names made of the same letters, and each holds an image with the same
  // base name.
  mkdir(file("ab").c_str(), 0755);
  mkdir(file("ba").c_str(), 0755);
  std::rename(file(names[0]).c_str(), file("ab/img.jpg").c_str());
  std::rename(file(names[4]).c_str(), file("ba/img.jpg").c_str());
  const std::vector<std::string> distinct = {names[1], names[2], names[3]};
  const std::vector<std::string> sharing = {"ab/img.jpg", "ba/img.jpg", names[1], names[2]};
  // Each input set is run twice: in parallel, and with -dm, which analyses one image at a time.
  for (const auto& inputs : {distinct, sharing}) {
    // Without the fusion record, which names the options of each run.
    auto parallel = run(concat({"--no-metadata", "-o", "parallel.tif"}, inputs));
    auto serial = run(concat({"--no-metadata", "-dm", "-o", "serial.tif"}, inputs));
    ASSERT_EQ(parallel.exitCode, 0) << parallel.output;
    ASSERT_EQ(serial.exitCode, 0) << serial.output;
    const std::string serialText = withoutTraceLines(serial.output);
    std::string parallelText = parallel.output;
    const std::string renamed = "parallel.tif";
    // The output name appears twice in the console text; both mentions are swapped so the two
    // texts can be compared.
    parallelText.replace(parallelText.find(renamed), renamed.size(), "serial.tif");
    parallelText.replace(parallelText.rfind(renamed), renamed.size(), "serial.tif");
    EXPECT_EQ(parallelText, serialText);
    // The result bytes are the same in whatever order the analyses finished.
    EXPECT_TRUE(testsupport::readFile(file("parallel.tif")) == testsupport::readFile(file("serial.tif")));
  }
}

// A broken image found while the images are analysed ends the run after
// the lines of the images before it, whichever finishes first.
TEST_F(EngineRun, ImageFailingInAnalysisEndsTheRunAfterTheImagesBeforeIt) {
  const auto good = bracket("ok", {-1, 0, 1}, ".jpg", 400, 300);
  const std::string bytes = testsupport::readFile(file(good[1]));
  testsupport::writeFile(file("cut.jpg"), bytes.substr(0, bytes.size() / 2));
  // The broken frame comes third in one run and first in the other.
  for (const auto& inputs : {std::vector<std::string>{good[0], good[1], "cut.jpg", good[2]},
                             std::vector<std::string>{"cut.jpg", good[0], good[1], good[2]}}) {
    auto r = run(concat({"-o", "never.tif"}, inputs));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const size_t levelsAt = r.output.find("Levels: ");
    ASSERT_NE(levelsAt, std::string::npos) << r.output;
    const std::string dots(static_cast<size_t>(std::stoi(r.output.substr(levelsAt + 8))), '.');
    std::string expected;
    int k = 1;
    for (const std::string& input : inputs) {
      // Lines before the broken image end with their dots and a newline; the broken image's line
      // stops after its name.
      expected += "[" + std::to_string(k++) + "/4] Analyzing " + input;
      if (input == "cut.jpg") break;
      expected += dots + "\n";
    }
    // Text before the first analysis line, such as 'Levels:', is left out of the comparison.
    const size_t start = r.output.find("[1/4]");
    ASSERT_NE(start, std::string::npos) << r.output;
    EXPECT_EQ(r.output.substr(start, expected.size()), expected) << r.output;
    const std::string rest = r.output.substr(start + expected.size());
    // The fatal line starts a line of its own after the pending dots.
    EXPECT_EQ(rest.rfind("\nFatal Error: ", 0), 0u) << r.output;
    // Two newlines: the one that opens the fatal line and the one that ends it.
    EXPECT_EQ(countOf(rest, "\n"), 2) << "nothing after the fatal error: " << r.output;
    EXPECT_EQ(tempLeft(), std::vector<std::string>{});
  }
}

TEST_F(EngineRun, UnreadableInputIsFatal) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  auto inputs = bracket("u", {-1, 1});
  // Permission 0 makes the second input unreadable; it is restored right after the run, before any
  // check can end the test.
  chmod(file(inputs[1]).c_str(), 0);
  auto r = run(concat({"-o", "never.tif"}, inputs));
  chmod(file(inputs[1]).c_str(), 0644);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "Fatal Error: Cannot read input file u1.tif")) << r.output;
  EXPECT_EQ(countOf(r.output, "Fatal Error: "), 1) << r.output;
}

TEST_F(EngineRun, UnwritableResultLeavesNoTemporaryFiles) {
  auto inputs = bracket("w", {0, 0.1});  // one group: the result is moved into place
  // The target folder does not exist, so placing the result fails.
  auto r = run(concat({"-o", "no/such/folder/out.tif"}, inputs));
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_EQ(countOf(r.output, "Fatal Error: "), 1) << r.output;
  EXPECT_EQ(tempLeft(), std::vector<std::string>{});
  // Frames four stops apart form no group, so the result is written directly, and that failure
  // must clean up as well.
  auto r2 = run(concat({"-o", "no/such/folder/out.tif"}, bracket("v", {-2, 2})));
  EXPECT_EQ(r2.exitCode, 1) << r2.output;
  EXPECT_EQ(tempLeft(), std::vector<std::string>{});
}

TEST_F(EngineRun, FatalErrorAfterBracketingLeavesNoCopies) {
  auto good = bracket("c", {0}, ".tif");
  const std::string bytes = testsupport::readFile(file(good[0]));
  // Written empty first, then replaced by two thirds of a good JPEG.
  testsupport::writeFile(file("cut.jpg"), "");
  auto jpeg = bracket("k", {0}, ".jpg");
  const std::string jpegBytes = testsupport::readFile(file(jpeg[0]));
  testsupport::writeFile(file("cut.jpg"), jpegBytes.substr(0, jpegBytes.size() * 2 / 3));
  // -b 1 makes exposure copies of the good frame before the cut JPEG fails.
  auto r = run({"-b", "1", "-o", "never.tif", good[0], "cut.jpg"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_EQ(tempLeft(), std::vector<std::string>{}) << r.output;
  EXPECT_EQ(testsupport::readFile(file(good[0])), bytes);
}

TEST_F(EngineRun, ResultNeverReplacesAnInput) {
  auto inputs = bracket("r", {-1, 1});
  const std::string before = testsupport::readFile(file(inputs[0]));
  // The output name is the first input; the run must stop before writing anything.
  auto r = run(concat({"-o", inputs[0]}, inputs));
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "Fatal Error: ")) << r.output;
  EXPECT_EQ(testsupport::readFile(file(inputs[0])), before);
}

TEST_F(EngineRun, RawInputsAreConvertedAndTheirTemporariesRemoved) {
  dngfixture::DngOptions options;
  ASSERT_TRUE(dngfixture::writeTestDng(file("r1.dng"), options));
  ASSERT_TRUE(dngfixture::writeTestDng(file("r2.dng"), options));
  const std::string before = testsupport::readFile(file("r1.dng"));
  // -b +1 with two raw inputs gives four images; the raw files are converted before fusing.
  auto r = run({"-b", "+1", "-o", "raw.tif", "r1.dng", "r2.dng"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Input Images: 4\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "Converting RAW file...")) << r.output;
  auto image = fixtures::readTiff(file("raw.tif"));
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.samples, 4);
  EXPECT_EQ(tempLeft(), std::vector<std::string>{});
  // The raw file is untouched, and no converted r1.tiff is left beside it.
  EXPECT_EQ(testsupport::readFile(file("r1.dng")), before);
  EXPECT_FALSE(testsupport::pathExists(file("r1.tiff")));
}

TEST_F(EngineRun, NoInputIsFatal) {
  // -v on its own names no input at all.
  auto r = run({"-v"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.output, "Fatal Error: Not enough images specified for fusion\n"));
}

// --- the sample photographs ---


std::vector<uint8_t> readRgb(const std::string& path, int& width, int& height) {
  int comps = 0, bits = 0;
  std::vector<uint8_t> pixels;
  // An empty vector means that probing or decoding failed; width and height come from the probe.
  if (probeJpeg(path, width, height, comps, bits) != 0) return pixels;
  pixels.resize(static_cast<size_t>(width) * height * 3);
  if (readJpeg(path, pixels.data()) != 0) pixels.clear();
  return pixels;
}

size_t wellExposedPixels(const uint8_t* rgb, size_t count, int stride) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = rgb + i * stride;
    // Rec. 601 luma scaled to 0..1; a pixel counts when it is neither near black nor near white.
    const double l = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
    if (l >= 0.05 && l <= 0.95) ++n;
  }
  return n;
}

TEST_F(EngineRun, HouseBracketWithDefaults) {
  REQUIRE_SAMPLE_SET("house");
  const std::string dir = testsupport::sharedDataDir() + "/house/";
  std::vector<std::string> inputs;
  for (const char* n : {"A.jpg", "B.jpg", "C.jpg", "D.jpg"}) inputs.push_back(dir + n);
  auto r = run(concat({"-o", "house.tif"}, inputs));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto image = fixtures::readTiff(file("house.tif"));
  expectRgba8(image, 752, 500);
  ASSERT_TRUE(image.ok && image.width == 752 && image.height == 500);
  // RGBA bytes, hence the stride of 4 below, against 3 for the JPEG inputs.
  std::vector<uint8_t> fused(image.data.begin(), image.data.end());
  const size_t count = static_cast<size_t>(image.width) * image.height;
  const size_t fusedGood = wellExposedPixels(fused.data(), count, 4);
  for (const std::string& input : inputs) {
    int w = 0, h = 0;
    auto rgb = readRgb(input, w, h);
    ASSERT_EQ(rgb.size(), count * 3);
    // The fusion must hold more well-exposed pixels than each single frame.
    EXPECT_GT(fusedGood, wellExposedPixels(rgb.data(), count, 3)) << input;
  }
  EXPECT_EQ(tempLeft(), std::vector<std::string>{});
}

double rgbGradientEnergy(const uint8_t* rgb, int width, int height) {
  // Rec. 601 luma of pixel (x, y) in a packed RGB buffer.
  auto luma = [&](int x, int y) {
    const uint8_t* p = rgb + (static_cast<size_t>(y) * width + x) * 3;
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  };
  double sum = 0;
  // Sum of squared forward differences; the last row and column have no neighbour and are skipped,
  // and a sharper image scores higher.
  for (int y = 0; y + 1 < height; ++y)
    for (int x = 0; x + 1 < width; ++x) {
      const double dx = luma(x + 1, y) - luma(x, y), dy = luma(x, y + 1) - luma(x, y);
      sum += dx * dx + dy * dy;
    }
  return sum;
}

TEST_F(EngineRun, PcbStackFocusBlendIsSharperThanEveryFrame) {
  REQUIRE_SAMPLE_SET("pcb");
  // The 3-megapixel frames are fused at a quarter of their size (a
  // preview), which keeps the test quick also in sanitizer builds.
  const std::string dir = testsupport::sharedDataDir() + "/pcb/";
  std::vector<std::string> inputs;
  for (const std::string& name : testsupport::listDir(dir))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") inputs.push_back(dir + name);
  // Sorted, so the input order does not depend on the order of the directory listing.
  std::sort(inputs.begin(), inputs.end());
  ASSERT_GE(inputs.size(), 2u);
  const char* box = kSanitized ? "512x384" : "1024x768";
  // Focus-stack weights: exposure and saturation at 0 and contrast at 1, in a single pass (-p 1).
  auto r = run(concat({"--gConstrain", box, "-j", "100", "-p", "1", "--wExposure", "0",
                       "--wSaturation", "0", "--wContrast", "1", "--wMode", "1", "-o", "pcb.jpg"},
                      inputs));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  int w = 0, h = 0;
  auto fused = readRgb(file("pcb.jpg"), w, h);
  ASSERT_FALSE(fused.empty());
  const double fusedEnergy = rgbGradientEnergy(fused.data(), w, h);
  for (const std::string& input : inputs) {
    int iw = 0, ih = 0;
    auto rgb = readRgb(input, iw, ih);
    ASSERT_FALSE(rgb.empty());
    resizeImage(rgb.data(), 3, iw, ih, w, h);  // the same shrink the engine makes
    // The fusion and each frame are compared at the same size, so the shrink's smoothing applies
    // to both alike.
    EXPECT_GT(fusedEnergy, rgbGradientEnergy(rgb.data(), w, h)) << input;
  }
  EXPECT_EQ(tempLeft(), std::vector<std::string>{});
}

}  // namespace
