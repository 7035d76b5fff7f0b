// Files of the run that are deleted at its end are stored uncompressed;
// files the user keeps (-d) follow the compression option.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/tiff_io.h"

#include "tests/engine/fusion_fixtures.h"
#include "tests/engine/tiff_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::TempDir;

// The Compression tag as stored; 1 (none) when the tag is missing.
uint32_t storedCompression(const std::string& path) {
  // The reader parses the file's own bytes rather than asking libtiff, so a Compression tag that
  // was never written shows up as absent here instead of as libtiff's filled-in default.
  const auto entries = tifftest::readFirstDirectory(path);
  const auto it = entries.find(TIFFTAG_COMPRESSION);
  // A SHORT tag keeps its value in the first two bytes of the 4-byte field, which is the low half
  // when read little-endian. For example, LZW stored as SHORT 5 reads back as 0x00000005, and the
  // mask gives 5.
  return it == entries.end() ? 1u : it->second.value & 0xFFFFu;
}

// Each test gets fresh default write settings and its own temporary directory. Warnings are
// silenced first, so that libtiff's notes about compression codes do not clutter the test output.
class TemporaryWrite : public ::testing::Test {
 protected:
  void SetUp() override { silenceTiffWarnings(); }
  TiffWriteSettings settings_;
  TempDir dir_;
};

TEST_F(TemporaryWrite, StoresUncompressedWithTheSameSamples) {
  // LZW is asked for, so an uncompressed file can only come from the temporary writer overriding
  // the option.
  settings_.compression = TIFF_COMPRESSION_LZW;
  // The check below multiplies the positions read back by 150 and expects this canvas's x and y, 3
  // and 4.
  settings_.canvas = Region{3, 4, 5, 2};
  // There are ten samples, one per pixel of the 5 x 2 image. They include 0, 1 and 65535, so the
  // full 16-bit range must come back unchanged.
  std::vector<uint16_t> map = {0, 1, 65535, 300, 7, 8, 9, 10, 11, 12};
  const std::string path = dir_.file("w.tif");
  writeTemporaryTiffImage(path, map.data(), 5, 2, LAYOUT_GREY16, LAYOUT_GREY16, 0, 0, 0,
                            settings_);
  EXPECT_EQ(storedCompression(path), 1u);
  const auto image = fixtures::readTiff(path);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.bits, 16);
  // The reader returns ints, so the written samples are widened before the comparison.
  EXPECT_EQ(image.data, std::vector<int>(map.begin(), map.end()));
  EXPECT_FLOAT_EQ(image.xPosition * 150, 3);
  EXPECT_FLOAT_EQ(image.yPosition * 150, 4);
}

TEST_F(TemporaryWrite, DebugFilesFollowTheCompressionOption) {
  // With debug files on, the written files are ones the user keeps, so the compression option must
  // be honoured.
  settings_.debugFiles = true;
  // NONE is included so that the loop also checks that tag value 1 is written when no compression
  // is asked for.
  for (int compression : {TIFF_COMPRESSION_LZW, TIFF_COMPRESSION_DEFLATE_OLD, TIFF_COMPRESSION_NONE}) {
    settings_.compression = compression;
    std::vector<uint16_t> map(64, 500);
    // Naming each file by its numeric code keeps the three iterations from overwriting one
    // another.
    const std::string path = dir_.file("d" + std::to_string(compression) + ".tif");
    writeTemporaryTiffImage(path, map.data(), 8, 8, LAYOUT_GREY16, LAYOUT_GREY16, 0, 0, 0,
                            settings_);
    EXPECT_EQ(storedCompression(path), static_cast<uint32_t>(compression));
  }
}

TEST_F(TemporaryWrite, WorkImagesWrittenAsTemporaryAreUncompressedOthersFollowTheOption) {
  settings_.compression = TIFF_COMPRESSION_LZW;
  // There are twelve equal pixels, filling the 4 x 3 image; blue is at the working maximum.
  const std::vector<WorkPixel> pixels(12, WorkPixel{100, 2000, 16383, ALPHA_OPAQUE});
  for (bool temporary : {false, true}) {
    // The "t" suffix keeps the temporary files apart from the kept ones of the first pass.
    const std::string eight = dir_.file(std::string("w8") + (temporary ? "t" : "") + ".tif");
    const std::string sixteen = dir_.file(std::string("w16") + (temporary ? "t" : "") + ".tif");
    writeWorkImage8(eight, pixels.data(), 4, 3, settings_, temporary);
    writeWorkImage16(sixteen, pixels.data(), 4, 3, settings_, temporary);
    // Kept images store the option's code, and temporary images store 1 (none).
    const uint32_t expected = temporary ? 1u : TIFF_COMPRESSION_LZW;
    EXPECT_EQ(storedCompression(eight), expected);
    EXPECT_EQ(storedCompression(sixteen), expected);
    const auto image8 = fixtures::readTiff(eight);
    const auto image16 = fixtures::readTiff(sixteen);
    ASSERT_TRUE(image8.ok && image16.ok);
    // In the 8-bit file, the blue channel at the working maximum 16383 reads as 255. In the 16-bit
    // file, work values are stored times 4, so green 2000 reads as 8000.
    EXPECT_EQ(image8.at(3, 2, 2), 255);
    EXPECT_EQ(image16.at(3, 2, 1), 2000 * 4);
  }
}

// A whole run with -d: the level files and weight maps it keeps are
// compressed as asked.
TEST(KeptRunFiles, LevelFilesKeptWithDebugUseTheCompressionOption) {
  // The work directory holds the inputs and the result. The tmp directory becomes TMPDIR, so the
  // files of the run land in a folder the test can list.
  TempDir work, tmp;
  // -d keeps the run's files. The option value DEFLATE is expected back as the old deflate code,
  // as checked below.
  std::vector<std::string> args{ORVANE_BIN, "-d", "--compression", "DEFLATE", "-o",
                                work.file("r.tif")};
  for (int i = 0; i < 2; ++i) {
    const std::string name = work.file("k" + std::to_string(i) + ".tif");
    // The two 48 x 32 RGB inputs differ by an offset of 90 per index, so the run blends two
    // different images.
    fixtures::writeTiff(name, Region{0, 0, 48, 32}, 3,
                        [i](int x, int y, int c) { return (x * 5 + y * 3 + c * 40 + i * 90) % 256; });
    args.push_back(name);
  }
  // The program runs in the work directory with TMPDIR pointed at the test's own folder.
  const auto r = testsupport::runProgram(args, work.path(), {"TMPDIR=" + tmp.path()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The kept files are looked for in a per-user folder named orvane-<effective uid> under TMPDIR.
  const std::string folder = tmp.path() + "/orvane-" + std::to_string(geteuid());
  int levelFiles = 0;
  for (const std::string& name : testsupport::listDir(folder)) {
    // Only names holding "_l_" or "_e_" are checked; weight map names carry their kind tag between
    // underscores in the same way, as "_c_" shows.
    if (name.find("_l_") == std::string::npos && name.find("_e_") == std::string::npos) continue;
    ++levelFiles;
    EXPECT_EQ(storedCompression(folder + "/" + name), TIFF_COMPRESSION_DEFLATE_OLD) << name;
  }
  // At least one file must have matched; on failure, the message gives how many files the folder
  // held.
  EXPECT_GT(levelFiles, 0) << testsupport::listDir(folder).size();
}

// Group images kept with -f are compressed like results.
TEST(KeptRunFiles, GroupImagesKeptWithFUseTheCompressionOption) {
  TempDir work, tmp;
  // No --compression is given, so the kept group images are expected to use LZW.
  std::vector<std::string> args{ORVANE_BIN, "-f", "-o", work.file("r.tif")};
  for (int i = 0; i < 4; ++i) {
    const std::string name = work.file("g" + std::to_string(i) + ".tif");
    const int lift = i < 2 ? 0 : 120;  // two pairs of like exposures
    fixtures::writeTiff(name, Region{0, 0, 48, 32}, 3, [lift, i](int x, int y, int c) {
      // Values stay within 0..119 before the lift, so min never clips (at most 240). Members of a
      // pair differ by only i % 2, which is 0 or 1.
      return std::min(255, (x * 3 + y * 2 + c * 20) % 120 + lift + i % 2);
    });
    args.push_back(name);
  }
  const auto r = testsupport::runProgram(args, work.path(), {"TMPDIR=" + tmp.path()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The grouping must have produced the two pairs; otherwise the count checked at the end would
  // mean nothing.
  ASSERT_NE(r.output.find("in 2 groups"), std::string::npos) << r.output;
  const std::string folder = tmp.path() + "/orvane-" + std::to_string(geteuid());
  int groupImages = 0;
  for (const std::string& name : testsupport::listDir(folder)) {
    // rfind at position 0 is a prefix test, so only names starting with "fcsblend" are counted.
    if (name.rfind("fcsblend", 0) != 0) continue;
    ++groupImages;
    EXPECT_EQ(storedCompression(folder + "/" + name), TIFF_COMPRESSION_LZW) << name;
  }
  // Exactly one kept image is expected per group.
  EXPECT_EQ(groupImages, 2);
}

}  // namespace
