// Small pictures of TIFF files for the image list: reduced with their
// proportions and their orientation kept, and nothing for a broken file.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "frontend/metadata/tiff_thumbnail.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Left half red, right half blue; the bottom quarter white.
std::array<int, 3> quarters(int x, int y, int width, int height) {
  if (y >= height * 3 / 4) return {255, 255, 255};
  return x < width / 2 ? std::array<int, 3>{255, 0, 0} : std::array<int, 3>{0, 0, 255};
}

std::array<int, 4> pixel(const ThumbnailPixels& p, int x, int y) {
  const size_t o = (static_cast<size_t>(y) * p.width + x) * 4;
  return {p.rgba[o], p.rgba[o + 1], p.rgba[o + 2], p.rgba[o + 3]};
}

TEST(TiffThumbnail, FitsTheBoxKeepingProportionsAndOrientation) {
  struct Case {
    int width, height, boxWidth, boxHeight, expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {400, 200, 40, 40, 40, 20},   // wide: width decides
      {200, 400, 40, 40, 20, 40},   // tall: height decides
      {3000, 8, 96, 64, 96, 1},     // a sliver keeps one row
      {32, 24, 96, 64, 32, 24},     // smaller than the box: never enlarged
      {1200, 1600, 96, 64, 48, 64}, // several bands of rows
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.file("t.tif");
    testsupport::writeFile(path, metafix::rgbTiff(c.width, c.height, [&c](int x, int y) {
      return quarters(x, y, c.width, c.height);
    }));
    const std::optional<ThumbnailPixels> p = readTiffThumbnail(path, c.boxWidth, c.boxHeight);
    ASSERT_TRUE(p.has_value()) << c.width << "x" << c.height;
    EXPECT_EQ(p->width, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(p->height, c.expectedHeight) << c.width << "x" << c.height;
    ASSERT_EQ(p->rgba.size(), static_cast<size_t>(p->width) * p->height * 4);
    if (p->height < 4) continue;
    EXPECT_EQ(pixel(*p, 0, 0), (std::array<int, 4>{255, 0, 0, 255})) << "top left is red";
    EXPECT_EQ(pixel(*p, p->width - 1, 0), (std::array<int, 4>{0, 0, 255, 255})) << "top right is blue";
    EXPECT_EQ(pixel(*p, 0, p->height - 1), (std::array<int, 4>{255, 255, 255, 255})) << "bottom is white";
  }
}

TEST(TiffThumbnail, PixelsAreTheMeanOfWhatTheyCover) {
  testsupport::TempDir dir;
  const std::string path = dir.file("stripes.tif");
  // One-pixel columns of black and white average to grey.
  testsupport::writeFile(path, metafix::rgbTiff(64, 64, [](int x, int) {
    const int v = x % 2 == 0 ? 0 : 200;
    return std::array<int, 3>{v, v, v};
  }));
  const std::optional<ThumbnailPixels> p = readTiffThumbnail(path, 16, 16);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(pixel(*p, 5, 5), (std::array<int, 4>{100, 100, 100, 255}));
}

TEST(TiffThumbnail, NothingForAFileThatIsNoReadableTiff) {
  testsupport::TempDir dir;
  const std::string full = metafix::rgbTiff(64, 48, [](int, int) { return std::array<int, 3>{1, 2, 3}; });
  const std::pair<const char*, std::string> cases[] = {
      {"empty.tif", ""},
      {"text.tif", "not a picture"},
      {"cut.tif", full.substr(0, full.size() / 2)},
  };
  for (const auto& [name, bytes] : cases) {
    testsupport::writeFile(dir.file(name), bytes);
    EXPECT_FALSE(readTiffThumbnail(dir.file(name), 40, 40).has_value()) << name;
  }
  EXPECT_FALSE(readTiffThumbnail(dir.file("missing.tif"), 40, 40).has_value());
  testsupport::writeFile(dir.file("ok.tif"), full);
  EXPECT_FALSE(readTiffThumbnail(dir.file("ok.tif"), 0, 40).has_value());
}

}  // namespace
