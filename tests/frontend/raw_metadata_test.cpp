// Raw file metadata asked of the engine: parsing its echo of the raw
// converter's lines, the query through a stand-in engine, and the real
// engine with dcraw on a small DNG.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "frontend/batch/image_details.h"
#include "frontend/engine_client/raw_utils.h"
#include "frontend/util/program_paths.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace {

// The fields come only from the text put in stdoutLog and then parsed.
RawUtils parsed(const std::string& output) {
  RawUtils raw;
  raw.stdoutLog = output;
  raw.parseStdout();
  return raw;
}

// The banner line has no known label and is passed over. " sec" is removed from the shutter, and
// the spaces around the size numbers are tolerated.
TEST(RawMetadata, ParsesTheConverterLinesWithEitherLineEnd) {
  const std::string lines[] = {"Timestamp: Wed May  1 10:30:00 2024", "Shutter: 1/200.0 sec",
                               "Aperture: f/8.0", "Focal length: 50.0 mm",
                               "Output size:   3888 x 2592"};
  for (const std::string eol : {"\n", "\r\n"}) {
    std::string out = "Orvane banner" + eol;
    for (const auto& l : lines) out += l + eol;
    RawUtils raw = parsed(out);
    EXPECT_EQ(raw.width, 3888);
    EXPECT_EQ(raw.height, 2592);
    EXPECT_EQ(raw.shutter, "1/200.0");
    EXPECT_EQ(raw.aperture, "f/8.0");
    EXPECT_EQ(raw.focalLength, "50.0 mm");
    EXPECT_EQ(raw.timestamp, "Wed May  1 10:30:00 2024");
  }
}

// A capital X is accepted in the size. With no Shutter line the shutter stays empty, and the
// fields after it are still read in any order.
TEST(RawMetadata, CapitalXAndMissingShutter) {
  RawUtils raw = parsed("Output size: 640 X 480\nAperture: f/2.8\nTimestamp: now\nFocal length: 35.0 mm\n");
  EXPECT_EQ(raw.width, 640);
  EXPECT_EQ(raw.height, 480);
  EXPECT_EQ(raw.shutter, "");
  EXPECT_EQ(raw.aperture, "f/2.8");
  EXPECT_EQ(raw.timestamp, "now");
  EXPECT_EQ(raw.focalLength, "35.0 mm");
}

TEST(RawMetadata, MissingEndMarkerStopsParsingKeepingEarlierFields) {
  // The upper-case "SEC" is removed as well. The aperture has no line end after it, so it is not
  // taken.
  RawUtils raw = parsed("Output size: 10 x 20\nShutter: 1/4000.0 SEC\nAperture: f/11");
  EXPECT_EQ(raw.width, 10);
  EXPECT_EQ(raw.height, 20);
  EXPECT_EQ(raw.shutter, "1/4000.0");
  EXPECT_EQ(raw.aperture, "");  // no line end after it
  // A shutter without "sec" is not taken, and parsing stops there, so the aperture after it is
  // lost too.
  RawUtils noSec = parsed("Shutter: 1/30\nAperture: f/4\n");
  EXPECT_EQ(noSec.shutter, "");
  EXPECT_EQ(noSec.aperture, "");  // parsing stopped at the shutter
}

class StandInEngine : public ::testing::Test {
 protected:
  // The script records its working directory and each argument, one per line, in files named after
  // itself. It then prints two converter lines and exits with 1. The converter file only needs to
  // exist.
  void SetUp() override {
    engine_ = dir_.file("fake-orvane");
    testsupport::writeFile(engine_,
                           "#!/bin/sh\n"
                           "pwd > \"$0.cwd\"\n"
                           "for a; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                           "printf 'Output size: 64 x 48\\nShutter: 1/200.0 sec\\n'\n"
                           "exit 1\n");
    chmod(engine_.c_str(), 0755);
    converter_ = dir_.file("dcraw");
    testsupport::writeFile(converter_, "");
  }
  testsupport::TempDir dir_;
  std::string engine_, converter_;
};

TEST_F(StandInEngine, QueryPassesConverterAndFileAndParsesWhateverArrived) {
  // A space, a semicolon and quotes in the name; the args file shows that it arrives as one
  // unchanged argument.
  std::string rawFile = dir_.file("my shot; \"1\".cr2");
  testsupport::writeFile(rawFile, "raw");
  RawUtils raw;
  raw.orvaneLocation = engine_;
  raw.dcrawLocation = converter_;
  raw.launchDirectory = dir_.path();
  EXPECT_TRUE(raw.readRawMetadata(rawFile));  // the engine's exit code 1 is only logged
  // Argument order: -x, the converter path, --info, then the raw file.
  EXPECT_EQ(testsupport::readFile(engine_ + ".args"),
            "-x\n" + converter_ + "\n--info\n" + rawFile + "\n");
  EXPECT_EQ(raw.width, 64);
  EXPECT_EQ(raw.shutter, "1/200.0");
  EXPECT_NE(raw.stdoutLog.find("Output size"), std::string::npos);
}

// A missing raw file or converter gives false before the engine runs, shown by the absent args
// file. Width keeps its earlier value of 5.
TEST_F(StandInEngine, MissingFileOrConverterReturnsFalseWithoutStartingTheEngine) {
  RawUtils raw;
  raw.orvaneLocation = engine_;
  raw.dcrawLocation = converter_;
  raw.width = 5;
  EXPECT_FALSE(raw.readRawMetadata(dir_.file("missing.cr2")));
  EXPECT_FALSE(testsupport::pathExists(engine_ + ".args"));
  EXPECT_EQ(raw.width, 5);
  std::string rawFile = dir_.file("a.nef");
  testsupport::writeFile(rawFile, "raw");
  raw.dcrawLocation = dir_.file("no-dcraw");
  EXPECT_FALSE(raw.isDCRawInstalled());
  EXPECT_FALSE(raw.readRawMetadata(rawFile));
  EXPECT_FALSE(testsupport::pathExists(engine_ + ".args"));
}

// Needs dcraw on PATH. ORVANE_BIN is the built engine.
TEST(RawMetadata, DngThroughTheRealEngineAndDcraw) {
  std::string dcraw = findInPath("dcraw");
  if (dcraw.empty()) GTEST_SKIP() << "dcraw not installed";
  testsupport::TempDir dir;
  std::string dng = dir.file("tiny.dng");
  testsupport::writeFile(dng, metafix::tinyDng(64, 48));
  RawUtils raw;
  raw.orvaneLocation = ORVANE_BIN;
  raw.dcrawLocation = dcraw;
  ASSERT_TRUE(raw.isDCRawInstalled());
  ASSERT_TRUE(raw.readRawMetadata(dng)) << raw.stdoutLog;
  EXPECT_EQ(raw.width, 64) << raw.stdoutLog;
  EXPECT_EQ(raw.height, 48);
  EXPECT_EQ(raw.shutter, "1/200.0");
  EXPECT_EQ(raw.aperture, "f/8.0");
  EXPECT_EQ(raw.focalLength, "50.0 mm");
  EXPECT_EQ(raw.timestamp, "Wed May  1 10:30:00 2024");
}

// With an empty converter path, the -x pair is left out and only --info and the file are passed.
TEST_F(StandInEngine, WithoutAConverterTheEngineIsAskedToDecodeItself) {
  std::string rawFile = dir_.file("shot.cr3");
  testsupport::writeFile(rawFile, "raw");
  RawUtils raw;
  raw.orvaneLocation = engine_;
  raw.dcrawLocation = "";
  raw.launchDirectory = dir_.path();
  EXPECT_TRUE(raw.usesBuiltinDecoder());
  EXPECT_TRUE(raw.readRawMetadata(rawFile));
  EXPECT_EQ(testsupport::readFile(engine_ + ".args"), "--info\n" + rawFile + "\n");
  EXPECT_EQ(raw.height, 48);
}

// The list's columns of a raw file with no dcraw anywhere: the real engine
// reads the shooting data with its built-in decoder.
TEST(RawMetadata, ColumnsOfADngWithoutDcrawInstalled) {
  // PATH points at an empty folder, so no converter can be found. The program folder is set to the
  // build output.
  testsupport::TempDir dir, emptyPath;
  const std::string dng = dir.file("tiny.dng");
  testsupport::writeFile(dng, metafix::tinyDng(64, 48));
  ScopedEnv path("PATH", emptyPath.path());
  setProgramFolderOverride(ORVANE_BIN_DIR);
  const ImageDetails c = readImageDetails(dng);
  // RawUtils is created while the override is set and before it is cleared, so usesBuiltinDecoder
  // reflects that folder with no converter.
  RawUtils raw;
  setProgramFolderOverride("");
  EXPECT_TRUE(raw.usesBuiltinDecoder());
  EXPECT_EQ(c.width, 64);
  EXPECT_EQ(c.height, 48);
  EXPECT_EQ(c.shutter, "1/200.0");
  EXPECT_EQ(c.aperture, "f/8.0");
  EXPECT_EQ(c.focalLength, "50.0 mm");
  EXPECT_EQ(c.date, "Wed May  1 10:30:00 2024");
}

// The engine's location is fixed when the object is built. Clearing the override afterwards leaves
// orvaneLocation pointing at the program folder.
TEST(RawMetadata, EngineAndConverterAreFoundBesideTheProgram) {
  setProgramFolderOverride(ORVANE_BIN_DIR);
  RawUtils raw;
  setProgramFolderOverride("");
  EXPECT_EQ(raw.orvaneLocation, std::string(ORVANE_BIN_DIR) + "/orvane");
}

}  // namespace
