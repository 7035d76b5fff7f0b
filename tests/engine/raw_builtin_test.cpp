// The built-in raw decoder on a small DNG the test writes itself: size,
// layout, pixels beside dcraw's conversion of the same file with the same
// options, orientation, identification lines, and the engine's default.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/child_process.h"
#include "engine/base/tracked_alloc.h"
#include "engine/io/builtin_raw_decoder.h"
#include "engine/io/image_format.h"
#include "engine/io/raw_input.h"
#include "engine/io/tiff_io.h"

#include "tests/engine/dng_fixture.h"
#include "tests/engine/format_test_helpers.h"
#include "tests/engine/image_test_support.h"
#include "tests/engine/program_run_fixture.h"
#include "tests/support/test_support.h"

using testsupport::TempDir;

namespace {

// dcraw counts as installed as soon as it can be started; its exit status and output are ignored.
bool dcrawInstalled() {
  std::string out;
  return runCapturingOutput({"dcraw"}, out).started;
}

// layout serves as bytes per pixel in the buffer sizes below, and bits (8 or 16) sets how those
// bytes split into samples.
struct Picture {
  int width = 0;
  int height = 0;
  int layout = 0;
  int bits = 0;
  std::vector<uint8_t> bytes;

  // Sample i as a fraction of full scale.
  double sample(size_t i) const {
    // memcpy reads the 16-bit sample in host byte order without an unaligned access; both depths
    // are scaled to 0..1 so they compare on one scale.
    if (bits == 16) {
      uint16_t v;
      std::memcpy(&v, bytes.data() + 2 * i, 2);
      return v / 65535.0;
    }
    return bytes[i] / 255.0;
  }
  // Counts samples, not pixels or bytes.
  size_t samples() const { return bytes.size() / (bits == 16 ? 2 : 1); }
};

Picture decodeBuiltin(const std::string& path, const std::string& options, float exposure = 0) {
  Picture p;
  Region region;
  // The decoder's buffer is copied into the Picture and then released with trackedFree, so the
  // Picture owns its bytes.
  void* pixels = decodeRawInMemory(path, exposure, RawSettings{"", options}, region, p.layout, p.bits);
  p.width = region.width;
  p.height = region.height;
  const auto* bytes = static_cast<const uint8_t*>(pixels);
  p.bytes.assign(bytes, bytes + static_cast<size_t>(p.width) * p.height * p.layout);
  trackedFree(pixels);
  return p;
}

Picture convertWithDcraw(const std::string& path, const std::string& options, float exposure,
                         const std::string& tiff) {
  // dcraw writes a TIFF that is read back: the header gives size, layout and bits, and then the
  // pixels are read into a buffer sized from them.
  convertRaw(path, tiff, exposure, RawSettings{"dcraw", options});
  Picture p;
  Region region;
  getTiffInfo(tiff, region, p.layout, p.bits);
  p.width = region.width;
  p.height = region.height;
  p.bytes.resize(static_cast<size_t>(p.width) * p.height * p.layout);
  readTiffImage(tiff, p.bytes.data(), nullptr, nullptr);
  return p;
}

// Both pictures must hold the same number of samples; callers assert size, layout and bits first.
// A limit of 0.001 is about a quarter of one 8-bit step.
double meanAbsoluteDifference(const Picture& a, const Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.samples(); ++i) sum += std::fabs(a.sample(i) - b.sample(i));
  return sum / static_cast<double>(a.samples());
}

// The value of the line starting with label in identification text.
std::string lineOf(const std::string& text, const std::string& label) {
  // Prefixing "\n" matches the label only at a line start, never on the very first line; the whole
  // line is returned, label included.
  const size_t at = text.find("\n" + label);
  if (at == std::string::npos) return "(missing " + label + ")";
  // If the label is on the last line with no newline, end is npos, and substr then takes the rest
  // of the text.
  const size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end - at - 1);
}

class RawBuiltin : public ::testing::Test {
 protected:
  // Each test gets a fresh 64 x 48 DNG in its own temporary folder; a failed write stops the test
  // in SetUp.
  void SetUp() override { ASSERT_TRUE(dngfixture::writeTestDng(raw, {.width = 64, .height = 48})); }
  TempDir dir;
  // Declared after dir so that dir exists when the path is built.
  std::string raw = dir.file("shot.dng");
};

}  // namespace

TEST(RawSettingsChoice, EmptyOrBuiltinMeansTheBuiltInDecoder) {
  // Empty or "builtin" picks the built-in decoder; any other converter, even given by full path,
  // picks the outside program.
  EXPECT_TRUE(usesBuiltinRawDecoder(RawSettings{}));
  EXPECT_TRUE(usesBuiltinRawDecoder(RawSettings{"builtin", "-w"}));
  EXPECT_FALSE(usesBuiltinRawDecoder(RawSettings{"dcraw", ""}));
  EXPECT_FALSE(usesBuiltinRawDecoder(RawSettings{"/opt/bin/dcraw", ""}));
  // rfind with position 0 tests whether the name starts with the prefix.
  EXPECT_EQ(builtinRawDecoderName().rfind("LibRaw 0.", 0), 0u) << builtinRawDecoderName();
}

TEST_F(RawBuiltin, SizeAndLayoutFollowTheOptions) {
  struct Case {
    const char* options;
    int width, height, layout, bits;
  };
  // Only -h changes the size (64 x 48 to 32 x 24) and only -4 changes the depth; the other options
  // keep 8-bit full size.
  const Case cases[] = {
      {"", 64, 48, LAYOUT_RGB8, 8},
      {" -H 2 -q 3 -w", 64, 48, LAYOUT_RGB8, 8},
      {" -H 2 -q 3 -w -h", 32, 24, LAYOUT_RGB8, 8},
      {" -H 2 -q 3 -w -4", 64, 48, LAYOUT_RGB16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const Picture p = decodeBuiltin(raw, c.options);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.layout, c.layout);
    EXPECT_EQ(p.bits, c.bits);
  }
  // The probe always tells the full size, and getImageInfo reports the
  // 8-bit RGB the callers size their buffers by.
  const ImageInfo info = imageInfo(raw, RawSettings{});
  EXPECT_EQ(info.region.width, 64);
  EXPECT_EQ(info.region.height, 48);
  EXPECT_EQ(info.layout, LAYOUT_RGB8);
}

TEST_F(RawBuiltin, PixelsMatchDcrawWithTheSameOptions) {
  if (!dcrawInstalled()) GTEST_SKIP() << "dcraw is not installed";
  struct Case {
    const char* options;
    float exposure;
  };
  // The cases vary exposure, highlight mode, interpolation quality, -a, noise level, -C scaling,
  // half size and 16 bits.
  const Case cases[] = {
      {"", 0}, {" -H 2 -q 3 -w", 0}, {" -H 2 -q 3 -w", -1}, {" -H 2 -q 3 -w", 1},
      {" -H 0 -q 0 -w", 0}, {" -H 2 -q 1 -a", 0}, {" -H 2 -q 3 -w -4", 0}, {" -H 2 -q 3 -w -h", 0},
      {" -n 100 -H 2 -q 3 -w", 0}, {" -C 1.002 0.998 -H 2 -q 3 -w", 0}, {" -C 0.99 1.01 -H 2 -q 3 -w", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " exposure " + std::to_string(c.exposure));
    const Picture ours = decodeBuiltin(raw, c.options, c.exposure);
    // Every case overwrites the same TIFF path.
    const Picture theirs = convertWithDcraw(raw, c.options, c.exposure, dir.file("dcraw.tif"));
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    ASSERT_EQ(ours.layout, theirs.layout);
    ASSERT_EQ(ours.bits, theirs.bits);
    // Both run the same algorithms: at most rounding apart.
    EXPECT_LT(meanAbsoluteDifference(ours, theirs), 0.001);
  }
}

TEST_F(RawBuiltin, PicturesAreTurnedUprightAsDcrawTurnsThem) {
  const std::string turned = dir.file("turned.dng");
  // Orientation 6 turns the picture upright by swapping the sides, so a stored 64 x 48 becomes 48
  // x 64.
  ASSERT_TRUE(dngfixture::writeTestDng(turned, {.width = 64, .height = 48, .orientation = 6}));
  int width = 0, height = 0;
  // The probe returns 0 on success and already reports the turned size.
  ASSERT_EQ(probeBuiltinRaw(turned, width, height), 0);
  EXPECT_EQ(width, 48);
  EXPECT_EQ(height, 64);
  const Picture ours = decodeBuiltin(turned, " -H 2 -q 3 -w");
  EXPECT_EQ(ours.width, 48);
  EXPECT_EQ(ours.height, 64);
  // The sizes are checked even without dcraw; only the pixel comparison needs it.
  if (!dcrawInstalled()) return;
  const Picture theirs = convertWithDcraw(turned, " -H 2 -q 3 -w", 0, dir.file("turned.tif"));
  ASSERT_EQ(theirs.width, 48);
  EXPECT_LT(meanAbsoluteDifference(ours, theirs), 0.001);
}

TEST_F(RawBuiltin, IdentificationLinesCarryTheShootingData) {
  const std::string out = capturedStdout([&] { printRawInfo(raw, RawSettings{}); });
  EXPECT_EQ(lineOf(out, "Camera: "), "Camera: Orvane Test Camera");
  EXPECT_EQ(lineOf(out, "ISO speed: "), "ISO speed: 100");
  EXPECT_EQ(lineOf(out, "Shutter: "), "Shutter: 1/200.0 sec");
  EXPECT_EQ(lineOf(out, "Aperture: "), "Aperture: f/8.0");
  EXPECT_EQ(lineOf(out, "Focal length: "), "Focal length: 50.0 mm");
  EXPECT_EQ(lineOf(out, "Output size: "), "Output size:   64 x 48");
  // Only the year of the timestamp is checked.
  EXPECT_NE(lineOf(out, "Timestamp: ").find("2024"), std::string::npos) << out;
  // Line for line what dcraw itself prints for the labels the front end reads.
  if (!dcrawInstalled()) return;
  const std::string theirs = capturedStdout([&] { printRawInfo(raw, RawSettings{"dcraw", ""}); });
  // For each label the front end reads, the whole line must be identical between the two decoders.
  for (const char* label : {"Filename: ", "Timestamp: ", "Camera: ", "ISO speed: ", "Shutter: ",
                            "Aperture: ", "Focal length: ", "Image size: ", "Output size: "})
    EXPECT_EQ(lineOf(out, label), lineOf(theirs, label));
}

TEST_F(RawBuiltin, OptionsItCannotHonourAreWarnedAboutOnce) {
  const std::string out = capturedStdout([&] {
    // Decoding twice shows that each warning is printed once across separate decodes, not once per
    // decode.
    decodeBuiltin(raw, " -H 2 -D -w -Y");
    decodeBuiltin(raw, " -H 2 -D -w -Y");
  });
  EXPECT_EQ(testsupport::countOf(out, "cannot honour the option -D"), 1) << out;
  EXPECT_EQ(testsupport::countOf(out, "does not know the option -Y"), 1) << out;
}

// Exposure analysis and autobracketing (-b) of the real engine: the same
// exposures with the built-in decoder as with dcraw.
TEST(RawBuiltinRun, AutobracketingMeasuresTheSameExposuresAsWithDcraw) {
  programrun::Scratch s;
  ASSERT_TRUE(dngfixture::writeTestDng(s.file("shot.dng"), {.width = 64, .height = 48}));
  // atof reads the number right after each 9-character "exposure=" tag in the run's output.
  auto exposures = [](const std::string& output) {
    std::vector<double> values;
    for (size_t at = output.find("exposure="); at != std::string::npos;
         at = output.find("exposure=", at + 1))
      values.push_back(std::atof(output.c_str() + at + 9));
    return values;
  };
  const testsupport::RunResult builtin = s.run({"-b", "1", "-o", "builtin.tif", "shot.dng"});
  ASSERT_EQ(builtin.exitCode, 0) << builtin.output;
  const std::vector<double> ours = exposures(builtin.output);
  // With -b 1 the run reports exactly three exposures, in increasing order.
  ASSERT_EQ(ours.size(), 3u) << builtin.output;
  EXPECT_LT(ours[0], ours[1]);
  EXPECT_LT(ours[1], ours[2]);
  // The run must leave no stray files in the scratch folder.
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
  if (!dcrawInstalled()) return;
  const testsupport::RunResult outside = s.run({"-x", "dcraw", "-b", "1", "-o", "dcraw.tif", "shot.dng"});
  ASSERT_EQ(outside.exitCode, 0) << outside.output;
  const std::vector<double> theirs = exposures(outside.output);
  ASSERT_EQ(theirs.size(), 3u);
  // Each exposure must be within 0.5 of the one measured with dcraw.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(ours[i], theirs[i], 0.5);
}
