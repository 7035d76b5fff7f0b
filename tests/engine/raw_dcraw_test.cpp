// Raw input with the real dcraw on a small DNG the test writes itself:
// size probe, conversion, identification lines and every failure path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/child_process.h"
#include "engine/io/image_format.h"
#include "engine/io/raw_input.h"
#include "engine/io/tiff_io.h"

#include "tests/engine/dng_fixture.h"
#include "tests/engine/format_test_helpers.h"
#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

using testsupport::listDir;
using testsupport::pathExists;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Only whether the child process could be started counts; whatever dcraw prints or returns when
// run without a file is ignored, so an installed dcraw is detected even though the call converts
// nothing.
bool dcrawInstalled() {
  std::string out;
  return runCapturingOutput({"dcraw"}, out).started;
}

// Holds what getTiffInfo reports for a converted TIFF, plus the mean of its pixel bytes; layout is
// used as the number of bytes per pixel when the buffer is sized (3 for the 8-bit RGB files below,
// 6 for the 16-bit one).
struct Converted {
  Region region;
  int layout = 0;
  int bits = 0;
  double mean = 0;
};

Converted readConverted(const std::string& tiffPath) {
  Converted result;
  getTiffInfo(tiffPath, result.region, result.layout, result.bits);
  // For the 64x48 fixture at layout 3 this is 64 * 48 * 3 = 9216 bytes.
  std::vector<uint8_t> pixels(static_cast<size_t>(result.region.width) * result.region.height *
                              result.layout);
  readTiffImage(tiffPath, pixels.data(), nullptr, nullptr);
  double sum = 0;
  // Bytes are summed one by one, so for 16-bit output each sample's two bytes count separately;
  // means are compared only between files of the same depth.
  for (uint8_t v : pixels) sum += v;
  // The empty check keeps a zero-sized image from dividing by zero.
  result.mean = pixels.empty() ? 0 : sum / pixels.size();
  return result;
}

// A stand-in converter that records its arguments, one per line, and
// writes a few bytes as its "image".
std::string writeRecordingConverter(const TempDir& dir) {
  // The script writes each argument on its own line to args.txt in the script's own folder, then
  // prints 'II*' on standard output, which is where the converter's image goes.
  const std::string script = dir.file("fake-dcraw");
  writeFile(script,
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nprintf 'II*'\n");
  // The mode bits let the script be started directly as the converter program.
  chmod(script.c_str(), 0755);
  return script;
}

// Runs the body with the working folder set to dir.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) {
    char buffer[4096];
    // Falls back to "/" when getcwd fails, for instance when the path does not fit the buffer.
    saved_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  // Restoring in the destructor means the folder is changed back even when an ASSERT ends the test
  // body early.
  ~InFolder() { EXPECT_EQ(chdir(saved_.c_str()), 0); }

 private:
  std::string saved_;
};

class RawDcraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole suite is skipped, not failed, on machines without dcraw; the 64x48 DNG is written
    // only once the converter is known to start.
    if (!dcrawInstalled()) GTEST_SKIP() << "dcraw is not installed";
    raw = input.file("shot.dng");
    ASSERT_TRUE(dngfixture::writeTestDng(raw, {.width = 64, .height = 48}));
  }
  // As the tests below assign them, the first field is the converter program and the second the
  // extra option words, empty by default.
  RawSettings settings{"dcraw", ""};
  // Input and output live in separate folders, so a test can check that nothing appears beside the
  // raw file.
  TempDir input;
  TempDir temp;
  std::string raw;
};


}  // namespace

TEST_F(RawDcraw, ProbeReadsTheOutputSize) {
  Region region{11, 12, 0, 0};
  EXPECT_EQ(probeRawSize(raw, region, settings), 0);
  EXPECT_EQ(region.width, 64);
  EXPECT_EQ(region.height, 48);
  // Raw input is reported at origin 0,0 as three 8-bit channels, whatever the converter would
  // later be asked for.
  EXPECT_EQ(describeInfo(imageInfo(raw, settings)), "0,0 64x48 layout 3 bits 8");
}

TEST_F(RawDcraw, ProbeIgnoresTheRawOptions) {
  // With -h a conversion halves the size (see the half-size test), so a full 64 here shows the
  // probe does not pass the options on.
  settings.options = "-h";
  Region region;
  EXPECT_EQ(probeRawSize(raw, region, settings), 0);
  EXPECT_EQ(region.width, 64);
}

TEST_F(RawDcraw, ProbeFailsForMissingConverterMissingFileAndNonRawData) {
  Region region;
  writeFile(input.file("notes.cr2"), "this is no camera file\n");
  EXPECT_NE(probeRawSize(input.file("notes.cr2"), region, settings), 0);
  EXPECT_NE(probeRawSize(input.file("absent.cr2"), region, settings), 0);
  settings.dcrawPath = temp.file("no-dcraw-here");
  EXPECT_NE(probeRawSize(raw, region, settings), 0);
}

TEST_F(RawDcraw, MissingConverterEndsTheRunAtTheSizeProbe) {
  settings.dcrawPath = temp.file("no-dcraw-here");
  EXPECT_ENGINE_ERROR(imageInfo(raw, settings), 1,
                      "Fatal Error: Cannot determine RAW file dimensions: " + raw + "\n");
}

TEST_F(RawDcraw, ConvertsAtExposureZeroAndMinusOne) {
  const std::string normal = temp.file("normal.tif");
  const std::string darker = temp.file("darker.tif");
  // The conversion announces itself on standard output with a leading blank line.
  std::string out = capturedStdout([&] { EXPECT_EQ(convertRaw(raw, normal, 0.0f, settings), 0); });
  EXPECT_EQ(out, "\nConverting RAW file...\n");
  convertRaw(raw, darker, -1.0f, settings);
  Converted a = readConverted(normal);
  Converted b = readConverted(darker);
  EXPECT_EQ(a.region.width, 64);
  EXPECT_EQ(a.region.height, 48);
  EXPECT_EQ(a.layout, 3);
  EXPECT_EQ(a.bits, 8);
  EXPECT_EQ(b.region.width, 64);
  EXPECT_GT(a.mean, 20.0);
  // Exposure -1 is passed to dcraw as brightness 0.50 (2 to the power -1); the tone curve keeps
  // the mean from being exactly half, hence the range of 0.3 to 0.8.
  EXPECT_LT(b.mean, a.mean * 0.8);  // brightness 0.50
  EXPECT_GT(b.mean, a.mean * 0.3);
}

TEST_F(RawDcraw, HalfSizeAndSixteenBitOptionsShowInTheConvertedFile) {
  // The leading blank must not produce an empty word; -h halves 64x48 to 32x24.
  settings.options = " -H 2 -w -h";
  convertRaw(raw, temp.file("half.tif"), 0.0f, settings);
  Converted half = readConverted(temp.file("half.tif"));
  EXPECT_EQ(half.region.width, 32);
  EXPECT_EQ(half.region.height, 24);
  // -4 asks for 16-bit linear output: layout 6 is three samples of two bytes each.
  settings.options = "-w -4";
  convertRaw(raw, temp.file("deep.tif"), 0.0f, settings);
  Converted deep = readConverted(temp.file("deep.tif"));
  EXPECT_EQ(deep.layout, 6);
  EXPECT_EQ(deep.bits, 16);
}

// The converted image goes straight to the caller's name: a user's own
// <name>.tiff beside the raw file stays as it was, and nothing is added.
TEST_F(RawDcraw, NothingBesideTheInputIsWrittenOrReplaced) {
  writeFile(input.file("shot.tiff"), "the photographer's own edit");
  convertRaw(raw, temp.file("converted.tif"), 0.0f, settings);
  EXPECT_EQ(readFile(input.file("shot.tiff")), "the photographer's own edit");
  std::vector<std::string> names = listDir(input.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"shot.dng", "shot.tiff"}));
  EXPECT_TRUE(isTiffFile(temp.file("converted.tif")));
}

// Quotes, semicolons, command substitutions, a leading dash, blanks and a
// name without any '.' all reach the converter as the file name.
TEST_F(RawDcraw, UnusualNamesAreConvertedSafely) {
  const std::string names[] = {"a\"; touch pwned; \".dng", "b`touch pwned`$(touch pwned).nef",
                               "-h.dng", "with space 'q'.cr2", "NO_DOT_NAME"};
  // Each name is then given relative, as typed, so it resolves inside the input folder.
  InFolder here(input.path());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dngfixture::writeTestDng(input.file(name), {.width = 40, .height = 30}));
    Region region;
    ASSERT_EQ(probeRawSize(name, region, settings), 0);  // relative name, as typed
    EXPECT_EQ(region.width, 40);
    // The same output name is reused, so each conversion must replace the previous file.
    const std::string out = temp.file("safe.tif");
    convertRaw(name, out, 0.0f, settings);
    EXPECT_EQ(readConverted(out).region.width, 40);
  }
  EXPECT_FALSE(pathExists(input.file("pwned")));
}

TEST_F(RawDcraw, ConverterReceivesEachArgumentWhole) {
  const std::string fake = writeRecordingConverter(temp);
  settings.dcrawPath = fake;
  // The double blank collapses, giving the words -q, 3 and -w.
  settings.options = "-q 3  -w";
  const std::string name = input.file("a\"; rm -rf ~; \".cr2");
  writeFile(name, "not looked at");
  convertRaw(name, temp.file("out.tif"), -1.0f, settings);
  // Order as passed: -c and -T first, then the option words, then -b 0.50 derived from exposure
  // -1, and last the file name as one argument.
  EXPECT_EQ(readFile(temp.file("args.txt")), "-c\n-T\n-q\n3\n-w\n-b\n0.50\n" + name + "\n");
  // The script's standard output lands in the output file, so -c output is redirected there.
  EXPECT_EQ(readFile(temp.file("out.tif")), "II*");
}

TEST_F(RawDcraw, InfoCopiesTheIdentificationLines) {
  std::string out = capturedStdout([&] { printRawInfo(raw, settings); });
  EXPECT_NE(out.find("Camera: Orvane Test Camera\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Shutter: 1/200.0 sec\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ISO speed: 100\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Output size:   64 x 48\n"), std::string::npos) << out;
  std::string direct;
  runCapturingOutput({"dcraw", "-i", "-v", raw}, direct);
  // The info output must match dcraw -i -v run directly, byte for byte.
  EXPECT_EQ(out, direct);
}

TEST_F(RawDcraw, InfoWithoutAConverterSaysSo) {
  settings.dcrawPath = temp.file("no-dcraw-here");
  std::string out = capturedStdout([&] { printRawInfo(raw, settings); });
  EXPECT_EQ(out, "Cannot start the raw converter: " + settings.dcrawPath + "\n");
}

TEST_F(RawDcraw, FailedConversionsEndTheRunAndLeaveNoFile) {
  // Serves both as a printf format (%d gets the status) and as a regular expression, which is why
  // dots and parentheses carry backslashes.
  const char* kMessage =
      "Return value: %d\n\nFatal Error: Could not convert RAW file\\.  Possible causes:\n"
      " \\(1\\) DCRaw not found\n \\(2\\) Image file does not exist\n"
      " \\(3\\) Image file is not a supported RAW format\n"
      " \\(4\\) This version of DCRaw does not work on this operating system\n\n";
  auto expected = [&](int status) {
    // 600 bytes hold the message with any int status filled in.
    char text[600];
    std::snprintf(text, sizeof text, kMessage, status);
    // The converter's own complaint (standard error) may come in between.
    return std::string("Converting RAW file\\.\\.\\.\n.*") + text;
  };
  const std::string out = temp.file("never.tif");
  writeFile(input.file("notes.cr2"), "this is no camera file\n");
  // The converter refuses the file.
  EXPECT_ENGINE_ERROR(convertRaw(input.file("notes.cr2"), out, 0.0f, settings), 1, expected(1));
  EXPECT_FALSE(pathExists(out));
  // The converter cannot be started.
  settings.dcrawPath = temp.file("no-dcraw-here");
  // A converter that cannot be started reports CHILD_NOT_STARTED as its status.
  EXPECT_ENGINE_ERROR(convertRaw(raw, out, 0.0f, settings), 1, expected(CHILD_NOT_STARTED));
  EXPECT_FALSE(pathExists(out));
  // The converter reports success but writes nothing.
  settings.dcrawPath = "true";
  EXPECT_ENGINE_ERROR(convertRaw(raw, out, 0.0f, settings), 1, expected(0));
  EXPECT_FALSE(pathExists(out));
}
