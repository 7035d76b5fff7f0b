// Telling the engine's results from other files: the mark, and whether
// the image is whole.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "frontend/metadata/result_mark.h"
#include "tests/frontend/exif_photo_fixture.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Builds a 16 by 12 RGB TIFF whose pixels vary with position, with any extra tag entries appended;
// tag 305 is the TIFF Software field that the cases use for the mark.
std::string tiffWith(std::vector<metafix::Entry> extra) {
  return metafix::rgbTiff(16, 12, [](int x, int y) { return std::array<int, 3>{x * 10, y * 12, 77}; }, extra);
}

// A decodable JPEG with a comment segment right after its start.
std::string jpegWithComment(const testsupport::TempDir& dir, const std::string& comment) {
  const std::string path = dir.file("plain.jpg");
  EXPECT_TRUE(photofix::writePhoto(path, 32, 24, 120, ""));
  std::string bytes = testsupport::readFile(path);
  // An empty comment returns the plain file with no segment added.
  if (comment.empty()) return bytes;
  // The two big-endian length bytes of a COM segment count themselves plus the text, so a
  // 12-character comment gives 14; the segment goes at offset 2, right after the start-of-image
  // marker.
  const size_t length = comment.size() + 2;
  std::string segment = "\xFF\xFE";
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xFF);
  return bytes.insert(2, segment + comment);
}

// A decodable JPEG whose Exif block holds Software = text.
std::string jpegWithExifSoftware(const testsupport::TempDir& dir, const std::string& text) {
  metafix::TiffBuilder exif(true);
  exif.addIfd({metafix::ascii(305, text)});
  const std::string path = dir.file("exif.jpg");
  // The payload is the six-byte Exif header followed by the built TIFF block; the explicit length
  // keeps both NUL bytes, which a C string would cut off.
  EXPECT_TRUE(testjpeg::writeJpeg(path, 16, 16, 3, [](int x, int, int) { return static_cast<JSAMPLE>(x * 9); }, 90,
                                  std::string("Exif\0\0", 6) + exif.build()));
  return testsupport::readFile(path);
}

TEST(ResultMark, MarkAndWholenessDecideWhatAnExistingFileIs) {
  testsupport::TempDir dir;
  const std::string marked = tiffWith({metafix::ascii(305, "Orvane 1.0.0")});
  const std::string markedJpeg = jpegWithComment(dir, "Orvane 1.0.0");
  // The mark decides ours against foreign, and wholeness only splits ours into complete and
  // incomplete: an unmarked file is foreign even when whole, and text containing the mark's words
  // is neither marked nor an image.
  struct { const char* name; std::string bytes; bool mark; bool complete; ExistingFile judged; } cases[] = {
      {"marked TIFF", marked, true, true, ExistingFile::OursComplete},
      {"TIFF of another program", tiffWith({metafix::ascii(305, "GIMP 2.10")}), false, true, ExistingFile::Foreign},
      {"TIFF without Software", tiffWith({}), false, true, ExistingFile::Foreign},
      {"marked TIFF cut short", marked.substr(0, marked.size() - 200), true, false, ExistingFile::OursIncomplete},
      {"marked JPEG", markedJpeg, true, true, ExistingFile::OursComplete},
      {"marked JPEG cut short", markedJpeg.substr(0, markedJpeg.size() / 2), true, false, ExistingFile::OursIncomplete},
      {"JPEG with another comment", jpegWithComment(dir, "Orvanex"), false, true, ExistingFile::Foreign},
      {"JPEG with Exif Software", jpegWithExifSoftware(dir, "Orvane 1.1.0"), true, true, ExistingFile::OursComplete},
      {"JPEG with another Exif Software", jpegWithExifSoftware(dir, "Camera 1.0"), false, true, ExistingFile::Foreign},
      {"empty file", "", false, false, ExistingFile::Foreign},
      {"text", "Orvane 1.0.0 is a photo fusion toolkit", false, false, ExistingFile::Foreign},
  };
  for (const auto& c : cases) {
    // Every case, JPEG ones included, is written under the same .tif name, so the checks look at
    // content and not at the extension.
    const std::string path = dir.file("case.tif");
    testsupport::writeFile(path, c.bytes);
    EXPECT_EQ(carriesOrvaneMark(path), c.mark) << c.name;
    EXPECT_EQ(isCompleteImage(path), c.complete) << c.name;
    EXPECT_EQ(judgeExistingFile(path), c.judged) << c.name;
  }
  // A path with no file is None, kept apart from Foreign so callers can tell an absent file from
  // someone else's.
  EXPECT_EQ(judgeExistingFile(dir.file("missing.tif")), ExistingFile::None);
}

}  // namespace
