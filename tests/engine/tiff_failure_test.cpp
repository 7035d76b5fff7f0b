// Failures of TIFF access: files that cannot be opened, rows that cannot
// be read or written, and layouts the engine does not read.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <vector>


#include "engine/imaging/pixel.h"
#include "engine/io/tiff_io.h"

#include "tests/engine/image_test_support.h"
#include "tests/engine/tiff_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::pathExists;
using testsupport::TempDir;

// The fatal line stands on a line of its own and names the file.
TEST(OpenTrackedTiff, MissingFileIsFatalWithItsName) {
  TempDir dir;
  const std::string path = dir.file("missing.tif");
  EXPECT_ENGINE_ERROR(openTrackedTiff(path, "r"), 1,
                     "Couldn't open TIFF file: " + path + "\nFatal Error: Cannot open TIFF file for r: " +
                         path + "\n$");
  std::vector<uint8_t> buffer(16);
  // readTiffImage must end with the same status and fatal line; the pattern leaves out what is
  // printed before that line.
  EXPECT_ENGINE_ERROR(readTiffImage(path, buffer.data(), nullptr, nullptr), 1,
                     "\nFatal Error: Cannot open TIFF file for r: " + path + "\n");
}

TEST(OpenTrackedTiff, TracesTheNullHandleWithDm) {
  TempDir dir;
  const std::string path = dir.file("missing.tif");
  const ScopedTraces traces(false, true);
  // The failed open is traced as a File line whose handle prints as (nil), directly after the open
  // failure message; the pipes and parentheses are escaped because the expectation is a regular
  // expression.
  EXPECT_ENGINE_ERROR(openTrackedTiff(path, "r"), 1, "Couldn't open TIFF file: " + path + "File\\|" + path + "\\|open\\(r\\)\\|\\(nil\\)\n");
}

TEST(OpenTrackedTiff, NotATiffFileIsFatal) {
  TempDir dir;
  // Plain text, and a three-byte file that holds only the start of a little-endian header, are
  // both refused with status 1.
  testsupport::writeFile(dir.file("fake.tif"), "this is not an image at all");
  testsupport::writeFile(dir.file("short.tif"), "II*");
  EXPECT_ENGINE_ERROR(openTrackedTiff(dir.file("fake.tif"), "r"), 1,
                     "\nFatal Error: Cannot open TIFF file for r: " + dir.file("fake.tif") + "\n");
  EXPECT_ENGINE_ERROR(openTrackedTiff(dir.file("short.tif"), "r"), 1,
                     "\nFatal Error: Cannot open TIFF file for r: " + dir.file("short.tif") + "\n");
}

TEST(WriteTiffImage, UnwritableDestinationIsFatal) {
  TempDir dir;
  // The parent folders do not exist, so the open for writing fails.
  const std::string path = dir.file("no/such/folder/out.tif");
  std::vector<uint8_t> pixels(12);
  EXPECT_ENGINE_ERROR(writeRawImage(path, pixels.data(), 2, 2, 3, TiffWriteSettings{}), 1,
                     "Couldn't open TIFF file: " + path + "\nFatal Error: Cannot open TIFF file for w: " +
                         path + "\n");
}

// A full disk is simulated by a file size limit: the run must end with
// status 1 and leave no truncated file behind.
TEST(WriteTiffImage, RowThatCannotBeWrittenIsFatalAndLeavesNoFile) {
  TempDir dir;
  const std::string path = dir.file("full.tif");
  // 64 x 64 pixels of 8 bytes make 32768 bytes of uncompressed data, twice the 16384-byte limit
  // set inside the block, so a row write has to fail.
  std::vector<WorkPixel> pixels(64 * 64, WorkPixel{1, 2, 3, 4});
  // The row number is left open because it depends on how much fits under the limit; the fatal
  // line ends with the system's text for an oversized file.
  EXPECT_ENGINE_ERROR(
      {
        const FileSizeLimit full(16384);
        TiffWriteSettings uncompressed;
        uncompressed.compression = 1;
        writeRawImage(path, pixels.data(), 64, 64, 8, uncompressed);
      },
      1, "Error writing scanline [0-9]+\n.*Fatal Error: Cannot write TIFF file " + path + ": File too large\n");
  EXPECT_FALSE(pathExists(path));
}

TEST(ReadScanlineOrFail, UnreadableRowEndsWithStatus255) {
  TiffWriteSettings uncompressed;
  uncompressed.compression = 1;
  TempDir dir;
  const std::string path = dir.file("broken.tif");
  // 4 x 4 pixels of 3 bytes, uncompressed, give 12-byte rows, and the engine writes one row per
  // strip, so there are four strip offsets.
  std::vector<uint8_t> pixels(4 * 4 * 3, 9);
  writeRawImage(path, pixels.data(), 4, 4, 3, uncompressed);
  // Point the strip of row 1 far beyond the end of the file.
  const auto offsets = tifftest::readFirstDirectory(path).at(TIFFTAG_STRIPOFFSETS);
  ASSERT_EQ(offsets.count, 4u);
  FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  const uint32_t beyond = 0x7FFFFFF0;
  // Entry 1 lies 4 bytes into the array and locates the strip of row 1; row 0 keeps its real
  // offset and is read first.
  std::fseek(file, static_cast<long>(offsets.value + 4), SEEK_SET);
  std::fwrite(&beyond, 4, 1, file);
  std::fclose(file);

  std::vector<uint8_t> buffer(pixels.size());
  // A row that cannot be read ends with status 255, not the status 1 that open and layout failures
  // give.
  EXPECT_ENGINE_ERROR(readTiffImage(path, buffer.data(), nullptr, nullptr), 255,
                     "Error reading scanline 1\n");
}

// This is one layout that readTiffImage refuses: the bits and samples handed to the writer, extra
// tags set through fields, and the end of the expected message.
struct Rejected {
  const char* name;
  uint16_t bits;
  uint16_t samples;
  std::function<void(TIFF*)> fields;
  const char* reason;
};

// This lets gtest print a case by its name, because the std::function member has no printer of its
// own.
void PrintTo(const Rejected& r, std::ostream* os) { *os << r.name; }

class ReadTiffImageRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(ReadTiffImageRejects, WithAClearMessage) {
  const Rejected& r = GetParam();
  TempDir dir;
  const std::string path = dir.file("foreign.tif");
  // The size is 32 * 32 pixels * samples * whole bytes per sample; one_bit rounds (1 + 7) / 8 up
  // to 1 byte, giving 1024 bytes, and float gives 32 * 32 * 3 * 4 = 12288.
  const size_t bytes = size_t{32} * 32 * r.samples * ((r.bits + 7) / 8);
  tifftest::writeForeignTiff(path, "w", 32, 32, r.bits, r.samples, std::vector<uint8_t>(bytes),
                             r.fields);
  std::vector<uint8_t> buffer(bytes);
  // Every refused layout ends with status 1 and a message that names the file and the reason.
  EXPECT_ENGINE_ERROR(readTiffImage(path, buffer.data(), nullptr, nullptr), 1,
                     "Fatal Error: Unsupported TIFF file " + path + ": " + r.reason);
}

// The name generator makes each case's name the suffix of its test name, for example
// WithAClearMessage/tiled.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadTiffImageRejects,
    ::testing::Values(
        Rejected{"tiled", 8, 3,
                 [](TIFF* t) {
                   TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
                   TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
                 },
                 "tiled files"},
        Rejected{"separate_planes", 8, 3,
                 [](TIFF* t) { TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE); },
                 "separate colour planes"},
        Rejected{"two_samples", 8, 2,
                 [](TIFF* t) {
                   // The second sample is declared as unassociated alpha, which gives a
                   // grey-plus-alpha file.
                   const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
                   TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
                 },
                 "2 samples per pixel"},
        Rejected{"one_bit", 1, 1, [](TIFF*) {}, "1 bits per sample"},
        Rejected{"float", 32, 3,
                 [](TIFF* t) { TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP); },
                 "32 bits per sample"},
        Rejected{"signed", 16, 1,
                 [](TIFF* t) { TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT); },
                 "samples are not unsigned"},
        Rejected{"palette", 8, 1,
                 [](TIFF* t) {
                   // This is a zeroed colour map of 256 entries, one for each 8-bit index, to go
                   // with the palette interpretation; it is static, so its storage outlives each
                   // call of the lambda.
                   static std::vector<uint16_t> map(256, 0);
                   TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
                   TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
                 },
                 "photometric interpretation 3"},
        Rejected{"cmyk", 8, 4,
                 [](TIFF* t) {
                   // Four 8-bit samples are marked as CMYK inks rather than RGBA, and the file is
                   // refused by its photometric value.
                   TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
                   TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
                 },
                 "photometric interpretation 5"}),
    [](const ::testing::TestParamInfo<Rejected>& info) { return std::string(info.param.name); });

}  // namespace
