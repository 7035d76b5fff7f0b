// The EXIF/TIFF metadata reader on files the tests write byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/metadata/exif_read.h"
#include "frontend/util/gui_services.h"
#include "tests/frontend/hook_capture.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

using namespace metafix;

namespace {

// Holds what one parse leaves in the reader: its result, its last error, the entries in reading
// order with their keys, and where the TIFF header starts.
struct Parsed {
  bool ok = false;
  std::string lastError;
  std::vector<std::string> keys;
  std::vector<ExifEntry> entries;
  int64_t headerPosition = 0;
};

// The reader only reads from a named file, so the bytes go to a new temporary folder on every
// call. Everything is copied out before the folder goes out of scope.
Parsed parseBytes(const std::string& bytes) {
  testsupport::TempDir dir;
  std::string path = dir.file("meta.bin");
  testsupport::writeFile(path, bytes);
  ExifReader reader;
  reader.filename = path;
  Parsed p;
  p.ok = reader.parseExifData();
  p.lastError = reader.lastError();
  p.headerPosition = reader.tiffHeaderPosition();
  // keys and entries are filled side by side, so index i of each refers to the same entry.
  for (const auto& item : reader.IFDEntries()) {
    p.keys.push_back(item.first);
    p.entries.push_back(item.second);
  }
  return p;
}

std::vector<int32_t> tags(const Parsed& p) {
  std::vector<int32_t> t;
  for (const auto& e : p.entries) t.push_back(e.tagNumber);
  return t;
}

// Throws instead of returning a reference to nothing, so a missing tag fails the test and names
// the tag.
const ExifEntry& entryWithTag(const Parsed& p, int32_t tag) {
  for (const auto& e : p.entries)
    if (e.tagNumber == tag) return e;
  throw std::runtime_error("no entry " + std::to_string(tag));
}

// The parameter is passed to TiffBuilder to choose the byte order. Each entry's byteOrdering must
// then read 1 for true and 0 for false.
class ByteOrder : public ::testing::TestWithParam<bool> {};

TEST_P(ByteOrder, TiffValuesDecodeInTheFilesByteOrder) {
  TiffBuilder b(GetParam());
  // One entry of each value type. The signed ones hold all-ones bit patterns that must read back
  // as -1, -2 and -3. The float and double hold the patterns of 1.5 and 0.1. Tag 283 has a zero
  // denominator, and tag 308 has the unknown type 99.
  b.addIfd({shorts(274, {1}), longs(256, {70000}), ascii(271, "abc"), ascii(272, "abcd"),
            rational(282, 1, 250), rational(283, 7, 0),
            Entry{300, SBYTE, 2, {0xFF, 5}, ""}, Entry{301, SSHORT, 1, {0xFFFE}, ""},
            Entry{302, SLONG, 1, {0xFFFFFFFD}, ""}, srational(303, -1, 3),
            Entry{304, FLOAT, 1, {0x3FC00000}, ""}, Entry{305, DOUBLE, 1, {0x3FB999999999999AULL}, ""},
            bytesEntry(307, UNDEFINED, std::string("\x07\x08\x09", 3)), Entry{308, 99, 1, {0}, ""}});
  Parsed p = parseBytes(b.build());
  ASSERT_TRUE(p.ok) << p.lastError;
  EXPECT_EQ(p.headerPosition, 0);
  // All 14 entries are kept, including the one whose type is unknown.
  EXPECT_EQ(p.entries.size(), 14u);
  EXPECT_EQ(entryWithTag(p, 274).formattedString(), "1");
  EXPECT_EQ(entryWithTag(p, 274).byteOrdering, GetParam() ? 1 : 0);
  EXPECT_EQ(entryWithTag(p, 256).formattedString(), "70000");
  // "abc" + NUL fits the entry; "abcd" + NUL comes from the offset.
  EXPECT_EQ(entryWithTag(p, 271).formattedString(), std::string("abc\0", 4));
  EXPECT_EQ(entryWithTag(p, 272).formattedString(), std::string("abcd\0", 5));
  ExifEntry r = entryWithTag(p, 282);
  EXPECT_EQ(r.formattedString(), "1/250");
  // With evaluateRationalValues set, a rational prints as its quotient instead of "n/d": 1/250
  // gives 0.004.
  r.evaluateRationalValues = true;
  EXPECT_EQ(r.formattedString(), "0.004");
  ExifEntry zero = entryWithTag(p, 283);
  zero.evaluateRationalValues = true;
  // A zero denominator gives "0" rather than an error or infinity.
  EXPECT_EQ(zero.formattedString(), "0");
  EXPECT_EQ(entryWithTag(p, 300).decodeValues(5), (std::vector<std::string>{"-1", "5"}));
  EXPECT_EQ(entryWithTag(p, 301).formattedString(), "-2");
  EXPECT_EQ(entryWithTag(p, 302).formattedString(), "-3");
  ExifEntry sr = entryWithTag(p, 303);
  sr.evaluateRationalValues = true;
  // The quotient -1/3 is printed to 15 significant digits.
  EXPECT_EQ(sr.formattedString(), "-0.333333333333333");
  EXPECT_EQ(entryWithTag(p, 304).formattedString(), "1.5");
  EXPECT_EQ(entryWithTag(p, 305).formattedString(), "0.1");
  EXPECT_EQ(entryWithTag(p, 307).decodeValues(2), (std::vector<std::string>{"7", "8"}));
  // An unknown type keeps its entry but formats as an empty string.
  EXPECT_EQ(entryWithTag(p, 308).formattedString(), "");
}

INSTANTIATE_TEST_SUITE_P(LittleAndBigEndian, ByteOrder, ::testing::Values(true, false));

TEST(ExifReader, JpegExifSegmentIsFoundAfterOtherSegments) {
  TiffBuilder b(false);
  b.addIfd({ascii(271, "Maker")});
  std::string jpeg = jpegFile(segment(0xE0, std::string("JFIF\0\1\1", 7)) + exifApp1(b.build()));
  Parsed p = parseBytes(jpeg);
  ASSERT_TRUE(p.ok) << p.lastError;
  // SOI (2) + APP0 (4 + 7) + APP1 header (4) + "Exif\0\0" (6): the TIFF header follows.
  EXPECT_EQ(p.headerPosition, 2 + 11 + 4 + 6);
  // Keys are tag numbers in decimal. The first occurrence of a tag carries no suffix.
  EXPECT_EQ(p.keys, std::vector<std::string>{"271"});
}

// The Exif block must be in the first APP1 segment. An XMP APP1 in front makes the whole parse
// fail, even though a valid Exif APP1 follows it.
TEST(ExifReader, XmpFirstApp1GivesNoEntries) {
  TiffBuilder b;
  b.addIfd({ascii(271, "Maker")});
  std::string xmp = segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42));
  Parsed p = parseBytes(jpegFile(xmp + exifApp1(b.build())));
  EXPECT_FALSE(p.ok);
  EXPECT_TRUE(p.entries.empty());
  EXPECT_EQ(p.lastError, "Could not parse Exif Data: Could not locate start of EXIF block");
}

// The error reports a 1-based file position. The debug log gives each marker's position followed
// by its first bytes in hex.
TEST(ExifReader, StrayByteBetweenSegmentsFailsAtItsPosition) {
  TiffBuilder b;
  b.addIfd({ascii(271, "Maker")});
  std::string app0 = segment(0xE0, std::string("JFIF\0\1\1", 7));
  std::string jpeg = jpegFile(app0 + "\x42" + exifApp1(b.build()));
  DebugLogCapture log;
  Parsed p = parseBytes(jpeg);
  EXPECT_FALSE(p.ok);
  EXPECT_TRUE(p.entries.empty());
  // The stray byte is at 1-based position 3 + 11 = 14.
  EXPECT_EQ(p.lastError, "Could not parse Exif Data: Found Invalid JPEG Marker at byte 14");
  ASSERT_GE(log.lines.size(), 2u);
  // The APP0 marker starts at 1-based position 3. Its length field reads 9: two length bytes plus
  // the 7 bytes of payload.
  EXPECT_EQ(log.lines[0], "3: FF E0 00 09 ");
  EXPECT_EQ(log.lines[1].rfind("14: 42 FF E1 ", 0), 0u);
}

// Repeated tags get ":1", ":2", and so on, in file order, so no entry is overwritten.
TEST(ExifReader, DuplicateTagsAreKeptUnderNumberedKeys) {
  TiffBuilder b;
  b.addIfd({ascii(271, "First"), ascii(271, "Second"), ascii(271, "Third"), ascii(272, "Model")});
  Parsed p = parseBytes(b.build());
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.keys, (std::vector<std::string>{"271", "271:1", "271:2", "272"}));
}

// Of 105 copies, the plain key and the suffixes ":1" to ":100" are kept, 101 in all; the remaining
// four are dropped.
TEST(ExifReader, MoreThanHundredDuplicatesAreDropped) {
  std::vector<Entry> entries(105, shorts(274, {1}));
  TiffBuilder b;
  b.addIfd(entries);
  Parsed p = parseBytes(b.build());
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.keys.size(), 101u);
  EXPECT_EQ(p.keys.back(), "274:100");
}

// The walk is depth first. A pointed-to IFD's entries appear right after their pointer, before the
// rest of the parent IFD, and nesting works at two levels. setNext(i, -1) ends each chain, so the
// sub-IFDs are reached only through their pointers.
TEST(ExifReader, ExifEntriesFollowTheirPointerEntry) {
  TiffBuilder b;
  b.addIfd({ascii(271, "Maker"), pointer(34665, 1), ascii(306, "2024:01:02 03:04:05")});
  b.addIfd({rational(33434, 1, 125), pointer(40965, 2), rational(33437, 56, 10)});
  b.addIfd({ascii(1, "R98")});
  b.setNext(0, -1);
  b.setNext(1, -1);
  b.setNext(2, -1);
  Parsed p = parseBytes(b.build());
  ASSERT_TRUE(p.ok) << p.lastError;
  EXPECT_EQ(tags(p), (std::vector<int32_t>{271, 34665, 33434, 40965, 1, 33437, 306}));
}

// Without setNext, the builder links the IFDs one after another through their next offsets, and
// the reader follows them all.
TEST(ExifReader, ChainOfIfdsIsWalkedToItsEnd) {
  TiffBuilder b;
  b.addIfd({shorts(254, {0})});
  b.addIfd({shorts(254, {1})});
  b.addIfd({shorts(254, {2})});
  Parsed p = parseBytes(b.build());
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.keys, (std::vector<std::string>{"254", "254:1", "254:2"}));
}

// IFD0 points to IFD2, IFD2 points to itself, and IFD1 chains back to IFD0. Each IFD is read once:
// the self-pointer entry is kept but not followed, and the way back to IFD0 is refused. That gives
// two "was read before" log lines and the five tags expected.
TEST(ExifReader, LoopingIfdChainEndsCleanly) {
  TiffBuilder b;
  b.addIfd({shorts(254, {0}), pointer(34665, 2)});
  b.addIfd({shorts(254, {1})});
  b.addIfd({shorts(33434, {1}), pointer(34665, 2)});  // an Exif IFD pointing at itself
  b.setNext(1, 0);                                     // IFD1 leads back to IFD0
  b.setNext(2, -1);
  DebugLogCapture log;
  Parsed p = parseBytes(b.build());
  ASSERT_TRUE(p.ok) << p.lastError;
  EXPECT_EQ(tags(p), (std::vector<int32_t>{254, 34665, 33434, 34665, 254}));
  EXPECT_EQ(log.countContaining("was read before"), 2);
}

// 300 chained IFDs hold one entry each, with value i in IFD i. The walk stops after MAX_IFDS IFDs,
// so the last value read is MAX_IFDS - 1.
TEST(ExifReader, OverlongIfdChainIsCutOff) {
  TiffBuilder b;
  for (int i = 0; i < 300; ++i)
    b.addIfd({shorts(static_cast<uint16_t>(1000 + i), {static_cast<uint64_t>(i)})});
  Parsed p = parseBytes(b.build());
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.entries.size(), static_cast<size_t>(ExifReader::MAX_IFDS));
  EXPECT_EQ(p.entries.back().formattedString(), std::to_string(ExifReader::MAX_IFDS - 1));
}

// An entry whose value lies past the end fails the parse, yet the entries read before it stay. The
// positions in the message are 1-based: the IFD right after the 8-byte header is "at 9", and the
// model is entry 2.
TEST(ExifReader, ValueBeyondTheFileFailsItsEntryAndKeepsEarlierOnes) {
  TiffBuilder b;
  b.addIfd({ascii(271, "Maker"), ascii(272, "A long model name")});
  std::string bytes = b.build();
  bytes.resize(bytes.size() - 10);  // cut into the model text
  Parsed p = parseBytes(bytes);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.keys, std::vector<std::string>{"271"});
  EXPECT_EQ(p.lastError,
            "Could not parse Exif Data: Error (Input past end of file) parsing IFD starting at 9, entry # 2");
}

// Large values the front end never uses: an image editor's layer data, an
// ICC profile on every page. Their entries stay (without their bytes), and
// everything after them is read.
TEST(ExifReader, LargeUnusedValuesAreSkippedAndTheWalkGoesOn) {
  // Each page has eight entries, with the large value fifth. The entries after it must still be
  // read, which shows the large value was skipped rather than ending the walk.
  struct Case {
    const char* name;
    int pages;
    Entry big;
  };
  const Case cases[] = {
      {"layer data (ImageSourceData)", 1, bytesEntry(37724, UNDEFINED, std::string(17 << 20, 'L'))},
      {"ICC profile per page", 9, bytesEntry(34675, UNDEFINED, std::string(2 << 20, 'P'))},
  };
  for (const Case& c : cases) {
    TiffBuilder b;
    for (int page = 0; page < c.pages; ++page)
      b.addIfd({longs(256, {64}), longs(257, {48}), rational(282, 150, 1), rational(283, 150, 1), c.big,
                rational(286, 2, 1), rational(287, 1, 1), ascii(306, "2024:05:01 10:30:00")});
    Parsed p = parseBytes(b.build());
    ASSERT_TRUE(p.ok) << c.name << ": " << p.lastError;
    ASSERT_EQ(p.entries.size(), static_cast<size_t>(8 * c.pages)) << c.name;
    EXPECT_EQ(entryWithTag(p, 256).formattedString(), "64") << c.name;
    // A skipped value keeps its entry and its componentCount, but its data stays empty.
    EXPECT_TRUE(entryWithTag(p, c.big.tag).data.empty()) << c.name;
    EXPECT_EQ(entryWithTag(p, c.big.tag).componentCount, static_cast<int32_t>(c.big.count)) << c.name;
    ExifEntry position = entryWithTag(p, 286);
    position.evaluateRationalValues = true;
    EXPECT_EQ(position.formattedString(), "2") << c.name;
    // ASCII values keep their terminating NUL in the formatted string.
    EXPECT_EQ(p.entries.back().formattedString(), std::string("2024:05:01 10:30:00") + '\0') << c.name;
  }
}

// The 200 unused values (12 MB) may fill at most half of MAX_VALUE_BYTES. The date that follows is
// still loaded. The 40 KB value at the end, past the budget, keeps an empty data field.
TEST(ExifReader, LoadedValuesStayWithinTheBudgetAndUsedOnesFindRoom) {
  // 200 unused values of 60 KB (12 MB) before the values the front end uses.
  std::vector<Entry> entries;
  for (int i = 0; i < 200; ++i)
    entries.push_back(bytesEntry(static_cast<uint16_t>(40000 + i), UNDEFINED, std::string(60 << 10, 'x')));
  entries.push_back(ascii(36867, "2024:05:01 10:30:00"));
  entries.push_back(bytesEntry(50000, UNDEFINED, std::string(40 << 10, 's')));  // past the budget
  TiffBuilder b;
  b.addIfd(entries);
  Parsed p = parseBytes(b.build());
  ASSERT_TRUE(p.ok) << p.lastError;
  ASSERT_EQ(p.entries.size(), 202u);
  int64_t loaded = 0;
  for (const auto& e : p.entries)
    if (e.tagNumber < 50000 && e.tagNumber != 36867) loaded += static_cast<int64_t>(e.data.size());
  EXPECT_GT(loaded, 0);
  EXPECT_LE(loaded, ExifReader::MAX_VALUE_BYTES / 2);
  EXPECT_EQ(entryWithTag(p, 36867).formattedString(), std::string("2024:05:01 10:30:00") + '\0');
  EXPECT_TRUE(entryWithTag(p, 50000).data.empty());
}

// Covers a count whose byte size is far beyond any file and an 8-byte header whose first IFD
// offset lies far past its end. Both must fail with an error instead of reading or allocating.
TEST(ExifReader, HostileCountsAndOffsetsFailWithoutCrashing) {
  // A component count of 4 billion LONGs, then a first IFD far outside the file.
  TiffBuilder b;
  b.addIfd({Entry{273, LONG, 0xFFFFFFFFu, {1}, ""}});
  std::string huge = b.build();
  EXPECT_FALSE(parseBytes(huge).ok);
  std::string farAway = std::string("II\x2A\0\xFF\xFF\xFF\x7F", 8);
  Parsed p = parseBytes(farAway);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.lastError, "Could not parse Exif Data: Error parsing IFD Entries: Input past end of file");
  // A value that is not loaded must lie inside the file all the same.
  TiffBuilder outside;
  // The unloaded 100 KB value is still checked against the file's end. Cutting 10 bytes off fails
  // the parse but keeps the entry read before it.
  outside.addIfd({longs(256, {64}), bytesEntry(65000, UNDEFINED, std::string(100 << 10, 'x'))});
  std::string cut = outside.build();
  cut.resize(cut.size() - 10);
  Parsed q = parseBytes(cut);
  EXPECT_FALSE(q.ok);
  EXPECT_EQ(q.keys, std::vector<std::string>{"256"});
}

// Covers an empty file, a file too short for a header, a header with the wrong magic number, and a
// file with neither a JPEG nor a TIFF start. All of them fail.
TEST(ExifReader, FilesThatAreNeitherJpegNorTiffFail) {
  EXPECT_FALSE(parseBytes("").ok);
  EXPECT_FALSE(parseBytes("II").ok);
  EXPECT_FALSE(parseBytes(std::string("II\x2B\0\x08\0\0\0", 8)).ok);
  EXPECT_FALSE(parseBytes("BM and more").ok);
  ExifReader missing;
  missing.filename = "/nonexistent/file.jpg";
  EXPECT_FALSE(missing.parseExifData());
  EXPECT_EQ(missing.lastError(), "Could not parse Exif Data: File not found");
}

// Each byte prints as two upper-case hex digits followed by a space, trailing one included, and
// empty input gives "".
TEST(ExifReader, HexBytesForTheLog) {
  EXPECT_EQ(hexBytes(std::string("\xFF\xD8\x00\x0a", 4)), "FF D8 00 0A ");
  EXPECT_EQ(hexBytes(""), "");
}

}  // namespace
