// Input preprocessing: shrinking, placement on the canvas, the preview
// cache with its '<' / '>' marks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/base/file_utils.h"
#include "engine/base/temp_files.h"
#include "engine/io/preprocess.h"

#include "tests/engine/fusion_fixtures.h"
#include "tests/engine/image_test_support.h"
#include "tests/engine/program_run_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Points the engine's temporary folder into a scratch folder.
class PreprocessTest : public ::testing::Test {
 protected:
  // TMPDIR is saved, together with whether it was set at all, then pointed at scratch_ so preview
  // cache files land there. The last test lists that folder.
  void SetUp() override {
    const char* old = getenv("TMPDIR");
    savedTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", scratch_.path().c_str(), 1);
  }
  // Restores the old value, or unsets TMPDIR if it was unset before, so later tests see the
  // environment as it was.
  void TearDown() override {
    if (hadTmp_) setenv("TMPDIR", savedTmp_.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  testsupport::TempDir scratch_;
  // Default settings, passed unchanged to every preprocessImage call.
  PreprocessSettings settings_;

 private:
  std::string savedTmp_;
  bool hadTmp_ = false;
};

TEST(ResizeImage, SamplesNearestFromTheTopLeft) {
  const int w = 20, h = 15;
  std::vector<uint8_t> pixels(w * h);
  for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<uint8_t>(i);
  // Shrinking 20 x 15 to 4 x 3 steps 5 in both directions. Destination (i, j) takes source (5i,
  // 5j), e.g. row 2, column 3 takes 10 * 20 + 15 = 215.
  resizeImage(pixels.data(), 1, w, h, 4, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(pixels[i * 4 + j], (i * 5) * w + j * 5) << i << "," << j;
}

TEST(ResizeImage, MovesWholePixelsOfEveryLayout) {
  std::vector<uint16_t> pixels(4 * 4 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(1000 + i);
  // 8 bytes per pixel, four uint16 channels each; 4 x 4 to 2 x 2 steps by 2.
  resizeImage(pixels.data(), 8, 4, 4, 2, 2);
  // Destination (1, 1) comes from source (2, 2) = pixel 10.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(pixels[3 * 4 + c], 1000 + 10 * 4 + c);
}

TEST(ResizeImageDeath, EnlargingIsFatal) {
  std::vector<uint8_t> pixels(16 * 3);
  // The target width 8 is larger than the source width 4.
  EXPECT_ENGINE_ERROR(resizeImage(pixels.data(), 3, 4, 4, 8, 2), 1, "Fatal Error: resizeImage Error!");
}

TEST(PlaceOnCanvas, PutsTheTopLeftPixelAtItsOffsetAndZeroesTheRest) {
  const Region canvas{0, 0, 200, 60};
  const Region region{100, 50, 7, 4};
  std::vector<uint8_t> pixels(static_cast<size_t>(canvas.width) * canvas.height * 3, 0xAB);
  // Values i % 250 + 1 are never zero, so a region pixel that got zeroed would fail the inside
  // check.
  for (int i = 0; i < region.width * region.height * 3; ++i) pixels[i] = static_cast<uint8_t>(i % 250 + 1);
  // The region's pixels start packed at the front of the buffer and are moved to their canvas
  // place. Everything else, including the 0xAB fill, must end up zero.
  placeOnCanvas(pixels.data(), 3, region, canvas);
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) {
      const bool inside = x >= 100 && x < 107 && y >= 50 && y < 54;
      const size_t at = (static_cast<size_t>(y) * canvas.width + x) * 3;
      if (!inside) {
        ASSERT_EQ(pixels[at], 0) << x << "," << y;
      } else {
        const int src = ((y - 50) * 7 + (x - 100)) * 3;
        ASSERT_EQ(pixels[at], src % 250 + 1) << x << "," << y;
      }
    }
  // The top-left pixel lands at (50 * 200 + 100) * 3.
  EXPECT_NE(pixels[(50 * 200 + 100) * 3], 0);
}

TEST(PlaceOnCanvas, DropsWhatSticksOutOfTheCanvas) {
  // Rounding of scaled regions can make an image one pixel too large.
  const Region canvas{0, 0, 5, 4};
  // A 5 x 4 region at 1, 1 on a 5 x 4 canvas sticks out by one column and one row. Source row 0
  // (1..5) keeps 1..4 at x = 1..4, and source row 3 is dropped.
  const Region region{1, 1, 5, 4};
  std::vector<uint8_t> pixels(5 * 4, 0);
  for (int i = 0; i < 5 * 4; ++i) pixels[i] = static_cast<uint8_t>(i + 1);
  placeOnCanvas(pixels.data(), 1, region, canvas);
  const uint8_t expected[] = {0, 0, 0, 0, 0,  //
                              0, 1, 2, 3, 4,  //
                              0, 6, 7, 8, 9,  //
                              0, 11, 12, 13, 14};
  EXPECT_EQ(std::memcmp(pixels.data(), expected, sizeof expected), 0);
}

TEST_F(PreprocessTest, PlacesATiffByItsPositionTagsOnACanvasWithAnOrigin) {
  const std::string path = scratch_.file("placed.tif");
  const Region region{300, 150, 6, 3};
  fixtures::writeTiff(path, region, 3, [](int x, int y, int c) { return 10 + x + 10 * y + c; });
  const Region canvas{150, 75, 200, 100};
  std::vector<uint8_t> buffer(static_cast<size_t>(canvas.width) * canvas.height * 8, 0xEE);
  PreparedImage image;
  // Positions are canvas-relative: the image at 300, 150 on a canvas whose origin is 150, 75
  // starts at canvas pixel 150, 75. The buffer holds 8 bytes per canvas pixel.
  preprocessImage(path, buffer.data(), buffer.size(), &canvas, 0, 1.0f, false, settings_, &image);
  EXPECT_EQ(image.region.x, 300);
  EXPECT_EQ(image.region.y, 150);
  EXPECT_EQ(image.pixelBytes, 3);
  EXPECT_EQ(image.bits, 8);
  const size_t origin = (75 * 200 + 150) * 3;
  EXPECT_EQ(buffer[origin], 10);
  EXPECT_EQ(buffer[origin + 2], 12);
  EXPECT_EQ(buffer[origin - 3], 0);
  EXPECT_EQ(buffer[0], 0);
  // Canvas pixel 155, 77 is image pixel 5, 2, so channel 0 is 10 + 5 + 20.
  EXPECT_EQ(buffer[(77 * 200 + 155) * 3], 10 + 5 + 20);
}

TEST_F(PreprocessTest, PreviewCacheIsWrittenOnceAndReadLater) {
  const std::string path = scratch_.file("big.tif");
  fixtures::writeTiff(path, Region{0, 0, 40, 30}, 3, [](int x, int y, int c) { return (x * 3 + y * 5 + c) % 256; });
  // 40 * 0.25 = 10 and 30 * 0.25 = 7.5, which is rounded to 8.
  const Region canvas{0, 0, 10, 8};  // 40 x 30 at 0.25, rounded
  std::vector<uint8_t> first(static_cast<size_t>(canvas.width) * canvas.height * 8);
  std::vector<uint8_t> second(first.size());
  std::string out = capturedStdout([&] {
    preprocessImage(path, first.data(), first.size(), &canvas, 0, 0.25f, true, settings_);
  });
  // With the flag before settings_ true, a call that shrinks the input and writes the cache prints
  // '>'.
  EXPECT_EQ(out, ">");
  const std::string cache = makeCacheName(path, 0.25f, 0);
  ASSERT_TRUE(fileExists(cache));
  EXPECT_EQ(fixtures::readTiff(cache).width, 10);

  // An unchanged input is read from the cache.
  out = capturedStdout([&] {
    preprocessImage(path, second.data(), second.size(), &canvas, 0, 0.25f, true, settings_);
  });
  // A call served from the cache prints '<' and must fill the buffer with the same 10 x 8 x 3
  // bytes.
  EXPECT_EQ(out, "<");
  EXPECT_EQ(std::memcmp(first.data(), second.data(), 10 * 8 * 3), 0);
  // Pixel (1, 1) of the shrunk image is source pixel (4, 3) (rows 0, 4, 8 ...).
  EXPECT_EQ(second[(1 * 10 + 1) * 3], (4 * 3 + 3 * 5) % 256);
}

// Another photo of the same size under the same name, or the same bytes
// with another time stamp: the cache must not show the old picture.
TEST_F(PreprocessTest, ReplacedInputOfTheSameSizeIsShrunkAgain) {
  const std::string path = scratch_.file("same.tif");
  const Region canvas{0, 0, 10, 8};
  std::vector<uint8_t> buffer(static_cast<size_t>(canvas.width) * canvas.height * 8);
  fixtures::writeTiff(path, Region{0, 0, 40, 30}, 3, [](int, int, int) { return 50; });
  // Both versions have the same size but different time stamps. The second must be shrunk again
  // ('>') and show the new value 90, and the third call reads the new cache ('<').
  ASSERT_TRUE(programrun::setModificationTime(path, 1000000));
  capturedStdout([&] { preprocessImage(path, buffer.data(), buffer.size(), &canvas, 0, 0.25f, true, settings_); });
  fixtures::writeTiff(path, Region{0, 0, 40, 30}, 3, [](int, int, int) { return 90; });
  ASSERT_TRUE(programrun::setModificationTime(path, 2000000));
  std::string out = capturedStdout(
      [&] { preprocessImage(path, buffer.data(), buffer.size(), &canvas, 0, 0.25f, true, settings_); });
  EXPECT_EQ(out, ">");
  EXPECT_EQ(buffer[0], 90);
  out = capturedStdout([&] { preprocessImage(path, buffer.data(), buffer.size(), &canvas, 0, 0.25f, true, settings_); });
  EXPECT_EQ(out, "<");
}

// A leftover of a run that was killed (a few bytes, or no TIFF at all)
// is made again instead of ending every later preview.
TEST_F(PreprocessTest, UnreadableCacheFileIsMadeAgain) {
  const std::string path = scratch_.file("photo.tif");
  const Region canvas{0, 0, 10, 8};
  std::vector<uint8_t> buffer(static_cast<size_t>(canvas.width) * canvas.height * 8);
  fixtures::writeTiff(path, Region{0, 0, 40, 30}, 3, [](int, int, int) { return 70; });
  const std::string cache = makeCacheName(path, 0.25f, 0);
  // Each leftover is written under the cache's name before the call; both must be replaced by a
  // readable 10-wide cache.
  for (const std::string& leftover : {std::string("II*\0\x08\0\0\0", 8), std::string("junk")}) {
    testsupport::writeFile(cache, leftover);
    const std::string out = capturedStdout(
        [&] { preprocessImage(path, buffer.data(), buffer.size(), &canvas, 0, 0.25f, true, settings_); });
    EXPECT_EQ(out, ">");
    EXPECT_EQ(buffer[0], 70);
    EXPECT_EQ(fixtures::readTiff(cache).width, 10);
  }
  // Only the cache itself is left in the folder: no partial file.
  for (const std::string& name : testsupport::listDir(scratch_.path() + "/orvane-" + std::to_string(getuid())))
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

TEST_F(PreprocessTest, OutOfDateCacheOfAnotherSizeIsMadeAgain) {
  const std::string path = scratch_.file("changing.tif");
  fixtures::writeTiff(path, Region{0, 0, 40, 30}, 3, [](int, int, int) { return 50; });
  const Region canvas{0, 0, 10, 8};
  std::vector<uint8_t> buffer(static_cast<size_t>(canvas.width) * canvas.height * 8);
  capturedStdout([&] { preprocessImage(path, buffer.data(), buffer.size(), &canvas, 0, 0.25f, true, settings_); });
  // The input is replaced by a smaller picture under the same name.
  fixtures::writeTiff(path, Region{0, 0, 20, 12}, 3, [](int, int, int) { return 90; });
  // The input shrinks from 40 x 30 to 20 x 12 under the same name; the old cache must not be used.
  const std::string out = capturedStdout(
      [&] { preprocessImage(path, buffer.data(), buffer.size(), &canvas, 0, 0.25f, true, settings_); });
  EXPECT_EQ(out, ">");
  EXPECT_EQ(buffer[0], 90);
}

TEST_F(PreprocessTest, ImageLargerThanTheBufferIsFatal) {
  const std::string path = scratch_.file("large.tif");
  // 16 x 16 pixels of 4 channels at 8 bits need 1024 bytes, but the buffer holds 16 * 16 * 2 =
  // 512.
  fixtures::writeTiff(path, Region{0, 0, 16, 16}, 4, [](int, int, int) { return 1; });
  std::vector<uint8_t> buffer(16 * 16 * 2);
  // No canvas is given and the scale is 1.0, so the image is read at its full size.
  EXPECT_ENGINE_ERROR(preprocessImage(path, buffer.data(), buffer.size(), nullptr, 0, 1.0f, false, settings_),
                     1, "Fatal Error: .*does not fit");
}

}  // namespace
