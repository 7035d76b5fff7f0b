// Laplacian pyramids: building one image's pyramid level by level into
// files, collapsing it back exactly, and the level files themselves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/fusion/laplacian_pyramid.h"
#include "engine/io/tiff_io.h"

#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

using Image = std::vector<WorkPixel>;

// Sizes are compared first, so images of different sizes count as different; then all four
// components must match, alpha included.
bool sameImage(const Image& a, const Image& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a)
      return false;
  return true;
}

// A placed image: random colours in 0..16383, alpha 16384 inside an
// irregular placement and 0 outside it (with colours left there as well).
Image randomPlacedImage(int w, int h, std::mt19937& rng) {
  std::uniform_int_distribution<int> value(0, WORK_MAX);
  Image img(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Inside means right of a slanted edge (x >= y/3), short of the last two columns, and off a
      // sparse lattice; for example, (0,0) is a hole because 0 % 23 == 0.
      const bool inside = x >= y / 3 && x < w - 2 && (x * 7 + y * 3) % 23 != 0;
      img[y * w + x] = {static_cast<int16_t>(value(rng)), static_cast<int16_t>(value(rng)),
                        static_cast<int16_t>(value(rng)),
                        static_cast<int16_t>(inside ? ALPHA_OPAQUE : 0)};
    }
  return img;
}

// The Laplacian pyramid of img kept in memory, one buffer per level.
std::vector<Image> laplacianPyramid(const Image& img, int w, int h, int levels, bool wrap) {
  // Holds levels - 1 detail levels followed by the remaining Gaussian on top, each at levelSize(w,
  // h, l).
  std::vector<Image> pyramid;
  Image g = img;
  for (int l = 0; l < levels; ++l) {
    const LevelDims d = levelSize(w, h, l);
    // The top level keeps the Gaussian itself, so a one-level pyramid is the image unchanged.
    if (l == levels - 1) {
      pyramid.push_back(g);
      break;
    }
    const LevelDims n = levelSize(w, h, l + 1);
    Image next(static_cast<size_t>(n.width) * n.height);
    // laplacianStep writes the reduced image into next and leaves g holding the detail, so g is
    // pushed only after the call.
    laplacianStep(g.data(), d.width, d.height, next.data(), wrap);
    pyramid.push_back(g);
    g = next;
  }
  return pyramid;
}

// Takes the pyramid by value because collapsePyramid works in place and leaves the rebuilt image
// in level 0; the caller's pyramid stays intact.
Image collapse(std::vector<Image> pyramid, int w, int h, bool wrap = false) {
  std::vector<WorkPixel*> levels;
  for (Image& level : pyramid) levels.push_back(level.data());
  collapsePyramid(levels.data(), static_cast<int>(levels.size()), w, h, wrap);
  return pyramid[0];
}

// Points TMPDIR at a private folder for each test, so laplacianLevelName puts the level files
// where they are removed with the folder.
class PyramidFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned.
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) oldTmp_ = old;
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", tmp_.path().c_str(), 1);
  }
  void TearDown() override {
    // Restores the exact earlier state: the old value, or no TMPDIR at all.
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  PyramidSettings settings_;  // no wrap; level files as a run without -d writes them
  testsupport::TempDir tmp_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

// The cases cover one-pixel-wide and one-pixel-high images, odd sizes and wrap360; 123x1 over 7
// levels halves the width to 2 while the height stays 1.
TEST(LaplacianPyramid, RandomImageCollapsesBackExactly) {
  std::mt19937 rng(21);
  const struct {
    int w, h, levels;
    bool wrap;
  } cases[] = {{64, 48, 5, false}, {37, 29, 6, false}, {37, 29, 6, true},
               {5, 3, 3, true},    {1, 9, 4, false},   {123, 1, 7, true}};
  for (const auto& c : cases) {
    const Image img = randomPlacedImage(c.w, c.h, rng);
    const Image back =
        collapse(laplacianPyramid(img, c.w, c.h, c.levels, c.wrap), c.w, c.h, c.wrap);
    EXPECT_TRUE(sameImage(back, img)) << c.w << "x" << c.h << " wrap " << c.wrap;
  }
}

TEST(LaplacianPyramid, ConstantImageHasZeroDetailLevelsAndCollapsesToItself) {
  for (bool wrap : {false, true}) {
    const int w = 21, h = 14, levels = 4;
    const Image img(static_cast<size_t>(w) * h, WorkPixel{7000, 3000, 16383, ALPHA_OPAQUE});
    const std::vector<Image> pyramid = laplacianPyramid(img, w, h, levels, wrap);
    // Detail levels of a flat image have zero colour but stay covered.
    for (int l = 0; l + 1 < levels; ++l) {
      const LevelDims d = levelSize(w, h, l);
      EXPECT_TRUE(sameImage(pyramid[l], Image(static_cast<size_t>(d.width) * d.height,
                                              WorkPixel{0, 0, 0, ALPHA_OPAQUE})))
          << "level " << l << " wrap " << wrap;
    }
    const LevelDims top = levelSize(w, h, levels - 1);
    EXPECT_TRUE(sameImage(pyramid.back(), Image(static_cast<size_t>(top.width) * top.height,
                                                WorkPixel{7000, 3000, 16383, ALPHA_OPAQUE})));
    EXPECT_TRUE(sameImage(collapse(pyramid, w, h, wrap), img)) << "wrap " << wrap;
  }
}

TEST_F(PyramidFiles, LevelFileRoundTripsTheWholeSignedRange) {
  const int w = 19, h = 7;
  Image level(static_cast<size_t>(w) * h);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> value(-32768, 32767);
  for (WorkPixel& p : level)
    p = {static_cast<int16_t>(value(rng)), static_cast<int16_t>(value(rng)),
         static_cast<int16_t>(value(rng)), static_cast<int16_t>(value(rng) > 0 ? ALPHA_OPAQUE : 0)};
  // Pins the offset's edges: -32768 + 8192 is stored as 40960, and 32767 + 8192 is stored as
  // 40959, so the round trip depends on 16-bit wraparound.
  level[0] = {-32768, 32767, -8192, ALPHA_OPAQUE};
  // 24575 and 24576 sit on either side of where the offset sum passes 32767, and -8192 and -8193
  // on either side of raw 0, with alpha 0.
  level[1] = {24575, 24576, -8193, 0};
  // Each compression rewrites the same path, so the read-back checks that compression's file.
  for (int compression : {TIFF_COMPRESSION_LZW, TIFF_COMPRESSION_NONE, TIFF_COMPRESSION_DEFLATE_OLD}) {
    settings_.files.compression = compression;
    const std::string path = laplacianLevelName("/photos/IMG_0001.tif", 3);
    writeLaplacianLevel(path, level.data(), w, h, settings_.files);
    TIFF* tif = openTrackedTiff(path, "r");
    EXPECT_EQ(tiffPixelBytes(tif), LAYOUT_WORK);
    EXPECT_EQ(tiffBitsPerSample(tif), 16);
    // Stored with the offset: the first red sample is -32768 + 8192.
    std::vector<uint16_t> raw(static_cast<size_t>(w) * 4);
    readScanlineOrFail(tif, raw.data(), 0);
    EXPECT_EQ(raw[0], static_cast<uint16_t>(-32768 + 8192));
    EXPECT_EQ(raw[1], static_cast<uint16_t>(32767 + 8192));
    EXPECT_EQ(raw[2], 0);
    closeTrackedTiff(tif);
    Image back(level.size());
    readLaplacianLevel(path, back.data(), w, h);
    EXPECT_TRUE(sameImage(back, level)) << "compression " << compression;
  }
}

TEST_F(PyramidFiles, LevelNameFollowsTheTemporaryNameRule) {
  // The name is under TMPDIR: the source's stem followed by the level in two digits and "_l_",
  // ending in ".tif".
  const std::string name = laplacianLevelName("/photos/IMG_0001.tif", 3);
  EXPECT_EQ(name.substr(0, tmp_.path().size()), tmp_.path());
  EXPECT_NE(name.find("/IMG_000103_l_"), std::string::npos) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".tif");
}

// The hooks run per level in the order Gaussian, then Laplacian, and the top level also gets
// onLaplacian; the sizes go 45x31, 23x16, 12x8, 6x4, halving and rounding up.
TEST_F(PyramidFiles, BuildWritesEveryLevelAndCallsHooksInOrder) {
  std::mt19937 rng(8);
  const int w = 45, h = 31, levels = 4;
  const Image img = randomPlacedImage(w, h, rng);
  const std::vector<Image> expected = laplacianPyramid(img, w, h, levels, false);

  std::vector<std::string> calls;
  std::vector<Image> gaussians;
  PyramidLevelHooks hooks;
  hooks.onGaussian = [&](int l, const WorkPixel* g, int lw, int lh) {
    calls.push_back("g" + std::to_string(l) + ":" + std::to_string(lw) + "x" + std::to_string(lh));
    gaussians.emplace_back(g, g + static_cast<size_t>(lw) * lh);
  };
  hooks.onLaplacian = [&](int l, const WorkPixel* lap, int lw, int lh) {
    calls.push_back("l" + std::to_string(l));
    EXPECT_TRUE(sameImage(Image(lap, lap + static_cast<size_t>(lw) * lh), expected[l])) << l;
    // A level's file already exists when its Laplacian hook runs.
    EXPECT_TRUE(testsupport::pathExists(laplacianLevelName("in.jpg", l))) << l;
  };
  Image buffer = img;
  buildLaplacianPyramid("in.jpg", buffer.data(), w, h, levels, hooks, settings_);
  EXPECT_EQ(calls, (std::vector<std::string>{"g0:45x31", "l0", "g1:23x16", "l1", "g2:12x8", "l2",
                                             "g3:6x4", "l3"}));
  // Level 0's Gaussian is the input as given; the later ones are checked only through their sizes
  // in calls.
  EXPECT_TRUE(sameImage(gaussians[0], img));
  for (int l = 0; l < levels; ++l) {
    const LevelDims d = levelSize(w, h, l);
    Image stored(static_cast<size_t>(d.width) * d.height);
    readLaplacianLevel(laplacianLevelName("in.jpg", l), stored.data(), d.width, d.height);
    EXPECT_TRUE(sameImage(stored, expected[l])) << "level " << l;
  }
  // Exactly levels files are written: none with index levels.
  EXPECT_FALSE(testsupport::pathExists(laplacianLevelName("in.jpg", levels)));
  // Collapsing the stored pyramid gives the image back.
  std::vector<Image> fromFiles;
  for (int l = 0; l < levels; ++l) {
    const LevelDims d = levelSize(w, h, l);
    fromFiles.emplace_back(static_cast<size_t>(d.width) * d.height);
    readLaplacianLevel(laplacianLevelName("in.jpg", l), fromFiles.back().data(), d.width, d.height);
  }
  EXPECT_TRUE(sameImage(collapse(fromFiles, w, h), img));
}

TEST_F(PyramidFiles, SingleLevelPyramidStoresTheImageItself) {
  std::mt19937 rng(9);
  const Image img = randomPlacedImage(8, 6, rng);
  Image buffer = img;
  // Empty hooks are allowed; with one level nothing is reduced.
  buildLaplacianPyramid("one.tif", buffer.data(), 8, 6, 1, PyramidLevelHooks{}, settings_);
  Image stored(img.size());
  readLaplacianLevel(laplacianLevelName("one.tif", 0), stored.data(), 8, 6);
  EXPECT_TRUE(sameImage(stored, img));
}

// A large level is written on a thread of its own: its failure still
// reaches the caller, and no later level is written.
TEST_F(PyramidFiles, FailedLevelWriteReachesTheCaller) {
  // At 600 x 600, level 0 is written on its own thread, so the failure has to cross back to the
  // caller.
  constexpr int kSide = 600;  // level 0 large enough for a background write
  Image buffer(static_cast<size_t>(kSide) * kSide, WorkPixel{100, 200, 300, ALPHA_OPAQUE});
  const std::string blocked = laplacianLevelName("big.tif", 0);
  // A folder at the level's path makes opening it for writing fail.
  ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);  // a folder where the file should go
  EXPECT_ENGINE_ERROR(
      buildLaplacianPyramid("big.tif", buffer.data(), kSide, kSide, 3, PyramidLevelHooks{}, settings_),
      1,
      "Fatal Error: Cannot open TIFF file for w: " + blocked + "\n$");
  // After the failed write the build stops, so level 1 is never written.
  EXPECT_FALSE(testsupport::pathExists(laplacianLevelName("big.tif", 1)));
  rmdir(blocked.c_str());
}

TEST_F(PyramidFiles, ReadingALevelOfTheWrongSizeIsFatal) {
  const Image level(6 * 4, WorkPixel{1, 2, 3, ALPHA_OPAQUE});
  const std::string path = laplacianLevelName("x.tif", 0);
  writeLaplacianLevel(path, level.data(), 6, 4, settings_.files);
  // The file holds 6 x 4, so asking for 7 x 4 must stop with the size error rather than read
  // short.
  Image back(7 * 4);
  EXPECT_ENGINE_ERROR(readLaplacianLevel(path, back.data(), 7, 4), 1,
                      "Fatal Error: Unexpected size or layout of pyramid level ");
}

}  // namespace
