// Raw input through the orvane program with the real dcraw: --info, a
// missing converter, hostile file names, the user's files beside the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/child_process.h"

#include "tests/engine/dng_fixture.h"
#include "tests/support/test_support.h"

using testsupport::listDir;
using testsupport::pathExists;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class RawEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string ignored;
    if (!runCapturingOutput({"dcraw"}, ignored).started) GTEST_SKIP() << "dcraw is not installed";
  }
  // Runs the program from the work folder with TMPDIR pointed at a separate folder, so temporary
  // files never show up in the work folder listings.
  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), ORVANE_BIN);
    return testsupport::runProgram(args, work.path(), {"TMPDIR=" + tmp.path()});
  }
  void writeDng(const std::string& name) {
    ASSERT_TRUE(dngfixture::writeTestDng(work.file(name), {.width = 48, .height = 32}));
  }

  TempDir work;
  TempDir tmp;
};

}  // namespace

TEST_F(RawEngine, InfoPrintsTheIdentificationLinesAndExitsZero) {
  writeDng("shot.dng");
  RunResult r = run({"--info", "shot.dng"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Filename: shot.dng\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "Camera: Orvane Test Camera\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "Shutter: 1/200.0 sec\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "Output size:   48 x 32\n")) << r.output;
  // A single raw file given to --info must not trip the check on how many images are needed.
  EXPECT_FALSE(contains(r.output, "Not enough images")) << r.output;
}

TEST_F(RawEngine, MissingConverterEndsTheRunAtTheSizeProbe) {
  writeDng("a.dng");
  writeDng("b.dng");
  // -x names the converter; the run must stop at the first file's size probe, before any
  // conversion starts.
  RunResult r = run({"-x", tmp.file("no-dcraw"), "-o", "out.tif", "a.dng", "b.dng"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "Fatal Error: Cannot determine RAW file dimensions: a.dng\n"))
      << r.output;
  EXPECT_FALSE(contains(r.output, "Converting RAW file")) << r.output;
}

TEST_F(RawEngine, HostileNamesAreConvertedAndNeverRun) {
  const std::string a = "a\"; touch pwned; \".dng";
  // Command substitution in both the $() and the backtick form; a shell reading the name would
  // create pwned.
  const std::string b = "b $(touch pwned) `touch pwned`.nef";
  writeDng(a);
  writeDng(b);
  RunResult r = run({"-o", "out.tif", a, b});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(pathExists(work.file("out.tif")));
  EXPECT_FALSE(pathExists(work.file("pwned")));
}

TEST_F(RawEngine, FilesBesideTheInputAreLeftAlone) {
  writeDng("a.dng");
  writeDng("b.dng");
  writeFile(work.file("a.tiff"), "my own edit of a");
  const std::string rawBefore = readFile(work.file("a.dng"));
  RunResult r = run({"-o", "out.tif", "a.dng", "b.dng"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(readFile(work.file("a.tiff")), "my own edit of a");
  EXPECT_EQ(readFile(work.file("a.dng")), rawBefore);
  std::vector<std::string> names = listDir(work.path());
  std::sort(names.begin(), names.end());
  // The only new file in the work folder is the requested output.
  EXPECT_EQ(names, (std::vector<std::string>{"a.dng", "a.tiff", "b.dng", "out.tif"}));
}
