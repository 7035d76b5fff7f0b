// Frames whose metadata is corrupt or hostile fuse as any other: the bad
// block is left out of the result with a one-line warning, the run ends
// with status 0 and the input is untouched.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/fusion_fixtures.h"
#include "tests/engine/photo_identity_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

// Little-endian byte strings for the TIFF structures of the EXIF block; u32le writes the low half
// first.
std::string u16le(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string u32le(uint32_t v) { return u16le(static_cast<int>(v & 0xFFFF)) + u16le(static_cast<int>(v >> 16)); }
// Big-endian, as the length field of a JPEG segment is.
std::string u16be(int v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }

// One 12-byte directory entry: tag, field type, count, then the value itself or the offset of the
// data within the TIFF block.
std::string ifdEntry(int tag, int type, uint32_t count, uint32_t value) {
  return u16le(tag) + u16le(type) + u32le(count) + u32le(value);
}

// Puts an application segment right after the JPEG file's start marker.
void insertSegment(const std::string& path, int marker, const std::string& payload) {
  // Offset 2 is right after the two-byte start-of-image marker; the length written counts the
  // payload plus the two length bytes, so the payload must stay under 65534 bytes to fit.
  std::string bytes = testsupport::readFile(path);
  const std::string segment =
      std::string{static_cast<char>(0xFF), static_cast<char>(marker)} +
      u16be(static_cast<int>(payload.size()) + 2) + payload;
  bytes.insert(2, segment);
  testsupport::writeFile(path, bytes);
}

// The APP1 identifier followed by a little-endian TIFF header ("II", magic 42); the u32le(8) after
// it places the first directory just past that 8-byte header.
const std::string kExifHeader = std::string("Exif\0\0", 6) + "II*" + std::string(1, '\0');

// An EXIF block whose first directory promises twelve entries and ends
// after two.
void truncatedExif(const std::string& path) {
  // Twelve entries need 2 + 12 × 12 bytes, but only two are written; the second claims 40 bytes of
  // text at offset 500, past the end of the block.
  const std::string tiff = kExifHeader + u32le(8) + u16le(12) +
                           ifdEntry(0x010F, 2, 4, 0x00636241) + ifdEntry(0x0110, 2, 40, 500);
  insertSegment(path, 0xE1, tiff);
}

// An EXIF block whose directories point back at themselves: the next
// directory and the Exif sub-directory of IFD0 are IFD0 again.
void loopedExif(const std::string& path) {
  // The type-4 entry and the trailing next-directory offset both hold 8, the offset of IFD0
  // itself, so a reader that follows them without tracking visits never stops.
  const std::string tiff = kExifHeader + u32le(8) + u16le(2) + ifdEntry(0x010F, 2, 4, 0x00636241) +
                           ifdEntry(0x8769, 4, 1, 8) + u32le(8);
  insertSegment(path, 0xE1, tiff);
}

// An APP2 colour profile chain of one chunk of noise.
void bogusProfile(const std::string& path) {
  // 300 deterministic bytes from (i × 37 + 11) & 0xFF, so every run writes the same profile.
  std::string noise(300, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  // The ICC identifier is followed by chunk number 1 of 1 chunks.
  insertSegment(path, 0xE2, std::string("ICC_PROFILE\0", 12) + "\x01\x01" + noise);
}

// A TIFF frame whose XMP packet (tag 700) is 16 MB of text.
void hugeXmp(const std::string& path, int exposure) {
  // 16u << 20 is 16 MiB of filler inside dc:format, which is why the test checks the result stays
  // under 1 MiB and carries no Xmp.dc.format.
  const std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
      "rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' dc:format='" +
      std::string(16u << 20, 'A') + "'/></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 48);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 40);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_XMLPACKET, static_cast<uint32_t>(packet.size()), packet.data());
  // Writes a 48 × 40 RGB 8-bit frame row by row; samples follow a diagonal ramp plus 20 per
  // channel, shifted by exposure and clamped to 0..255.
  std::vector<uint8_t> row(48 * 3);
  for (uint32_t y = 0; y < 40; ++y) {
    for (int x = 0; x < 48; ++x)
      for (int c = 0; c < 3; ++c)
        row[static_cast<size_t>(x * 3 + c)] =
            static_cast<uint8_t>(std::clamp(((x * 7 + static_cast<int>(y) * 3) % 64) * 2 + c * 20 + exposure, 0, 255));
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  TIFFClose(tif);
}

// middleFrame names the spoiled frame; spoil alters it after it is written and is null for the
// TIFF case, which hugeXmp builds whole; warning is matched as a substring of the program output.
struct HostileCase {
  const char* name;
  const char* middleFrame;
  std::function<void(const std::string&)> spoil;
  const char* warning;
};

class HostileMetadata : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileMetadata, ResultIsWrittenWithAWarningAndWithoutTheBadBlock) {
  const HostileCase& c = GetParam();
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), -40);
  programrun::writeFrame(s.file("c.jpg"), 40);
  // Only the middle frame is spoiled; both outer frames are ordinary.
  const std::string middle = s.file(c.middleFrame);
  if (std::string(c.middleFrame) == "b.tif") {
    hugeXmp(middle, 0);
  } else {
    programrun::writeFrame(middle, 0);
    c.spoil(middle);
  }
  // Captured after spoiling, so the final check shows that neither run, TIFF or JPEG output,
  // rewrote the input.
  const std::string before = testsupport::readFile(middle);
  for (const char* output : {"out.tif", "out.jpg"}) {
    const auto r = s.run({"-o", output, "a.jpg", c.middleFrame, "c.jpg"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.output, c.warning)) << r.output;
    EXPECT_TRUE(testsupport::pathExists(s.file(output)));
    const std::string result = testsupport::readFile(s.file(output));
    EXPECT_LT(result.size(), 1u << 20) << "no 16 MB packet in the result";
    EXPECT_EQ(photoid::profileBytes(s.file(output)), "");
    auto tags = photoid::listMetadata(s.file(output));
    // The result records the middle frame as its metadata source, so the spoiled block was the one
    // read, and was dropped rather than copied.
    EXPECT_EQ(tags["Xmp.orvane.MetadataFrom"], c.middleFrame);
    EXPECT_EQ(tags.count("Xmp.dc.format"), 0u);
  }
  EXPECT_EQ(testsupport::readFile(middle), before) << "the input is never changed";
}

// The EXIF cases give only the warning's prefix, so any reason text after it is accepted.
INSTANTIATE_TEST_SUITE_P(
    Frames, HostileMetadata,
    ::testing::Values(
        HostileCase{"TruncatedExif", "b.jpg", truncatedExif, "metadata of b.jpg left out: "},
        HostileCase{"LoopOfDirectories", "b.jpg", loopedExif, "metadata of b.jpg left out: "},
        HostileCase{"BogusColourProfile", "b.jpg", bogusProfile,
                    "Warning: colour profile of b.jpg left out: not a usable RGB profile\n"},
        HostileCase{"HugeXmpPacket", "b.tif", nullptr,
                    "Warning: part of the metadata of b.tif left out: its XMP packet of"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
