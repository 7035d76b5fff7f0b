// The "Show ghost mask" box's logic without a window: the mask file's name,
// reading the engine's greyscale mask, the red tint and when the box can
// be used.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/metadata/grey_tiff.h"
#include "frontend/options_dialog/mask_tint.h"
#include "frontend/config/orvane_config.h"
#include "frontend/options_dialog/ghost_mask.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Writes an 8-bit TIFF of samples channels (1: grey); pixel (x, y) = value(x, y).
template <typename Value>
void writeTiff(const std::string& path, int width, int height, int samples, Value value) {
  // ASSERT_NE in a void helper returns only from the helper, not from the calling test.
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  // A single sample is written as min-is-black grey. Otherwise every channel gets the same value.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Deflate with 2-row strips means the reader must decompress several strips. For example, 3 rows
  // make one full strip and one 1-row strip.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
  // The size is computed in size_t, so width × samples is not done in int.
  std::vector<uint8_t> row(static_cast<size_t>(width) * samples);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < samples; ++c) row[static_cast<size_t>(x) * samples + c] = value(x, y);
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  // TIFFClose flushes the strips and the directory. The file cannot be read back before this call.
  TIFFClose(tif);
}

// The values are row-major: index y × width + x.
GreyImage grey(int width, int height, std::vector<uint8_t> values) {
  return GreyImage{width, height, std::move(values)};
}

TEST(GhostMaskFile, SitsBesideThePreviewPicture) {
  struct Case {
    const char* picture;
    const char* mask;
  };
  // "_mask.tif" replaces the picture's extension. It is appended when there is none, and a dot in
  // a directory name does not count as an extension.
  for (const Case& c : {Case{"/tmp/orvane-1/Orvane Pro_preview_01.jpg", "/tmp/orvane-1/Orvane Pro_preview_01_mask.tif"},
                        Case{"/a.b/picture", "/a.b/picture_mask.tif"},
                        Case{"plain.jpeg", "plain_mask.tif"}})
    EXPECT_EQ(ghostMaskFileName(c.picture), c.mask) << c.picture;
}

TEST(GhostMaskFile, GhostRemovalIsOnExactlyWhenTheBuilderSendsIt) {
  struct Case {
    int level;
    int combineMode2;
    float exposure2;
    bool removes;
  };
  // Removal is expected only when deghostLevel > 0, the combine mode is 0 and the exposure weight
  // is nonzero.
  for (const Case& c : {Case{0, 0, 1.0f, false}, Case{1, 0, 1.0f, true}, Case{3, 0, 1.0f, true},
                        Case{2, 1, 1.0f, false},   // the sharpest pixel: a focus stack
                        Case{2, 0, 0.0f, false}}) {  // no exposure weight
    OrvaneConfig config;
    config.deghostLevel = c.level;
    config.weightCombineMode2 = c.combineMode2;
    config.weightExposure2 = c.exposure2;
    EXPECT_EQ(removesGhosts(config), c.removes) << c.level << " " << c.combineMode2 << " " << c.exposure2;
  }
}

TEST(GreyTiff, ReadsTheEngineMaskFormatAndRefusesEverythingElse) {
  testsupport::TempDir dir;
  writeTiff(dir.file("mask.tif"), 5, 3, 1, [](int x, int y) { return x * 50 + y; });
  const std::optional<GreyImage> mask = readGreyTiff(dir.file("mask.tif"));
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->width, 5);
  EXPECT_EQ(mask->height, 3);
  EXPECT_EQ(mask->at(0, 0), 0);
  // Pixel (4, 2) holds 4 × 50 + 2 = 202, so a swapped x and y would show up here.
  EXPECT_EQ(mask->at(4, 2), 202);

  writeTiff(dir.file("rgb.tif"), 5, 3, 3, [](int, int) { return 255; });
  std::ifstream whole(dir.file("mask.tif"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  // Half of a valid deflated mask fails to read, as do RGB data, text and a missing file.
  testsupport::writeFile(dir.file("truncated.tif"), bytes.substr(0, bytes.size() / 2));
  testsupport::writeFile(dir.file("text.tif"), "not a picture");
  for (const char* bad : {"rgb.tif", "truncated.tif", "text.tif", "missing.tif"})
    EXPECT_FALSE(readGreyTiff(dir.file(bad))) << bad;
}

TEST(MaskTint, RedInProportionToTheMaskAndNothingWhereItIsBlack) {
  // Two rows of three pixels, 4 bytes of padding after each row.
  std::vector<uint8_t> pixels = {100, 100, 100, 100, 100, 100, 100, 100, 100, 9, 9, 9, 9,
                                 0,   0,   0,   255, 255, 255, 200, 40,  60,  9, 9, 9, 9};
  const std::vector<uint8_t> before = pixels;
  // The view is pointer, width, height and bytes per row. 13 is 9 bytes of RGB plus the 4 padding
  // bytes, which must stay 9. Where the mask is 255, red is mixed in at half strength: 100 becomes
  // about 178 in red and 50 in green and blue, and 0 becomes 128. A mask of 128 gives about a
  // quarter: 139, 75, 75. Black mask pixels are left alone.
  ASSERT_TRUE(tintMasked({pixels.data(), 3, 2, 13}, grey(3, 2, {0, 255, 128, 255, 0, 255})));
  const std::vector<uint8_t> expected = {100, 100, 100, 178, 50, 50, 139, 75, 75, 9, 9, 9, 9,
                                         128, 0,   0,   255, 255, 255, 228, 20, 30, 9, 9, 9, 9};
  EXPECT_EQ(pixels, expected);

  // A mask of another size changes nothing.
  pixels = before;
  // A size mismatch returns false before any pixel is written.
  EXPECT_FALSE(tintMasked({pixels.data(), 3, 2, 13}, grey(2, 2, {255, 255, 255, 255})));
  EXPECT_EQ(pixels, before);
  // No opacity: no change.
  EXPECT_TRUE(tintMasked({pixels.data(), 3, 2, 13}, grey(3, 2, {255, 255, 255, 255, 255, 255}), {255, 0, 0, 0}));
  // A zero opacity still returns true, even though nothing changes.
  EXPECT_EQ(pixels, before);
}

// The constructor writes a JPEG whose only content is an SOF0 (0xC0) header of 6 × 4. This is
// where the preview's size is taken from.
class GhostMaskBox : public ::testing::Test {
 protected:
  // A preview picture of 6 x 4 pixels (its header is all that is read).
  GhostMaskBox() { testsupport::writeFile(picture, metafix::jpegFile("", 0xC0, 6, 4)); }
  void writeMask(int width, int height) {
    // The left three columns are 0 (untinted) and the rest 255, written at the mask path derived
    // from the picture.
    writeTiff(ghostMaskFileName(picture), width, height, 1, [](int x, int) { return x < 3 ? 0 : 255; });
  }

  // The configuration that made the picture: ghost removal at level, in
  // an exposure blend or (focus) a blend by the sharpest pixel.
  OrvaneConfig made(int level, bool focus = false) const {
    OrvaneConfig config;
    // imageName points at the picture, so the box looks for the mask beside it.
    config.imageName = picture;
    config.deghostLevel = level;
    config.weightCombineMode2 = focus ? 1 : 0;
    return config;
  }

  // dir must be declared before picture: members are initialised in declaration order, and
  // picture's initialiser calls dir.file.
  testsupport::TempDir dir;
  const std::string picture = dir.file("Orvane Pro_preview_07.jpg");
  GhostMaskOverlay box;
};

TEST_F(GhostMaskBox, UsableOnlyForAPictureMadeWithGhostRemovalWhoseMaskFits) {
  struct Case {
    const char* name;
    int level;
    bool focus;
    int maskWidth, maskHeight;  // 0: no mask file
    GhostMaskState state;
    const char* toolTipPart;
  };
  const Case cases[] = {
      {"removal off, a mask left there", 0, false, 6, 4, GhostMaskState::GhostRemovalOff, "without ghost removal"},
      {"chosen for a focus blend", 2, true, 6, 4, GhostMaskState::NotAnExposureBlend, "exposure blends only"},
      {"no mask written", 1, false, 0, 0, GhostMaskState::NoMask, "No ghost mask"},
      {"mask of another size", 2, false, 5, 4, GhostMaskState::NoMask, "No ghost mask"},
      {"mask of the picture's size", 3, false, 6, 4, GhostMaskState::Ready, "Tint in red"},
  };
  for (const Case& c : cases) {
    // Each case starts with no mask file. A failed remove of a file that is not there is harmless.
    std::remove(ghostMaskFileName(picture).c_str());
    if (c.maskWidth > 0) writeMask(c.maskWidth, c.maskHeight);
    // The box is ticked before every picture, yet it reads as checked only in the Ready state.
    box.setWanted(true);
    box.pictureShown(made(c.level, c.focus));
    EXPECT_EQ(box.state(), c.state) << c.name;
    EXPECT_EQ(box.enabled(), c.state == GhostMaskState::Ready) << c.name;
    EXPECT_EQ(box.checked(), c.state == GhostMaskState::Ready) << c.name;
    EXPECT_NE(box.toolTip().find(c.toolTipPart), std::string::npos) << c.name << ": " << box.toolTip();
    // The mask path is reported in every state, not only when the mask is used.
    EXPECT_EQ(box.maskFile(), ghostMaskFileName(picture));
  }
  box.pictureCleared();
  EXPECT_EQ(box.state(), GhostMaskState::NoPicture);
  EXPECT_FALSE(box.enabled());
  EXPECT_EQ(box.toolTip(), "No preview is shown");
  EXPECT_TRUE(box.wanted());  // the user's wish outlives the picture
}

TEST_F(GhostMaskBox, TintsOnlyWhileChecked) {
  writeMask(6, 4);
  box.pictureShown(made(2));
  ASSERT_TRUE(box.enabled());
  std::vector<uint8_t> pixels(6 * 4 * 3, 100);
  const std::vector<uint8_t> plain = pixels;
  // A new box is not wanted, so it does not tint even when it is enabled.
  EXPECT_FALSE(box.tint({pixels.data(), 6, 4, 18}));
  EXPECT_EQ(pixels, plain);
  box.setWanted(true);
  ASSERT_TRUE(box.tint({pixels.data(), 6, 4, 18}));
  for (int x = 0; x < 6; ++x) {
    const uint8_t* p = &pixels[static_cast<size_t>(x) * 3];
    // In the first row, where the mask is 0, the pixels stay at 100. Where it is 255 they become
    // 178, 50, 50, the same half-strength red as in MaskTint.
    EXPECT_EQ(std::vector<int>(p, p + 3), x < 3 ? (std::vector<int>{100, 100, 100}) : (std::vector<int>{178, 50, 50}))
        << x;
  }
  // A picture of another size than the mask stays as it was.
  std::vector<uint8_t> other(5 * 4 * 3, 100);
  // A frame of another size than the mask is refused and left unchanged.
  EXPECT_FALSE(box.tint({other.data(), 5, 4, 15}));
  EXPECT_EQ(other, std::vector<uint8_t>(5 * 4 * 3, 100));
}

}  // namespace
