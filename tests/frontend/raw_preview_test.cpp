// The preview a raw file carries: read without decoding the raw data, with
// the turn that makes it upright, and nothing for a file without one.
#include <gtest/gtest.h>

#include <string>

#include "frontend/metadata/raw_preview.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

namespace {

TEST(RawPreview, TheEmbeddedPictureAndItsTurn) {
  // Each pair is an orientation tag value and the clockwise quarter turns expected for it, so 3
  // gives two turns and 8 gives three; the pixel bytes are expected to be the same for every
  // value, with the turn left to the caller.
  const std::pair<uint64_t, int> cases[] = {{1, 0}, {3, 2}, {6, 1}, {8, 3}};
  testsupport::TempDir dir;
  for (const auto& [orientation, turns] : cases) {
    const std::string path = dir.file("p.dng");
    testsupport::writeFile(path, metafix::dngWithPreview(orientation));
    const std::optional<RawPreview> p = readRawPreview(path);
    ASSERT_TRUE(p.has_value()) << orientation;
    EXPECT_FALSE(p->isJpeg);
    EXPECT_EQ(p->width, 32);
    EXPECT_EQ(p->height, 24);
    EXPECT_EQ(p->clockwiseTurns, turns) << orientation;
    // Three bytes per pixel and no row padding: 32 × 24 × 3 = 2304 bytes, so offset 31 × 3 = 93
    // below is the last pixel of the first row.
    ASSERT_EQ(p->bytes.size(), 32u * 24u * 3u);
    EXPECT_EQ(p->bytes.substr(0, 3), std::string("\xFA\x14\x0A", 3)) << "left is red";
    EXPECT_EQ(p->bytes.substr(31 * 3, 3), std::string("\x0A\x14\xF0", 3)) << "right is blue";
  }
}

TEST(RawPreview, NothingWithoutAPreview) {
  testsupport::TempDir dir;
  // A raw file without a preview, text or empty files with raw extensions, and a plain TIFF all
  // give an empty optional rather than an error, as does the missing path after the loop.
  const std::pair<const char*, std::string> cases[] = {
      {"bare.dng", metafix::tinyDng(64, 48)},
      {"text.cr2", "not a raw file"},
      {"empty.nef", ""},
      {"plain.tif", metafix::rgbTiff(8, 8, [](int, int) { return std::array<int, 3>{1, 2, 3}; })},
  };
  for (const auto& [name, bytes] : cases) {
    testsupport::writeFile(dir.file(name), bytes);
    EXPECT_FALSE(readRawPreview(dir.file(name)).has_value()) << name;
  }
  EXPECT_FALSE(readRawPreview(dir.file("missing.cr2")).has_value());
}

}  // namespace
