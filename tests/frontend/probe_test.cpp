// Image size probes on JPEG, TIFF and BMP files the tests write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/metadata/image_probes.h"
#include "frontend/util/gui_services.h"
#include "tests/frontend/hook_capture.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

using namespace metafix;

namespace {

// Builds a minimal BMP: a 14-byte file header with total size 54 + 12 and pixel offset 54, then a
// 40-byte info header with width, height, plane and bit-depth fields and zero filler, then 12
// pixel bytes. le32 writes little-endian, so a negative height is stored in two's complement.
std::string bmp(int32_t width, int32_t height) {
  auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  std::string file = "BM" + le32(54 + 12) + le32(0) + le32(54);
  file += le32(40) + le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(height));
  file += std::string("\1\0\x18\0", 4) + std::string(24, '\0') + std::string(12, '\x7F');
  return file;
}

// The frame header comes after a large APP1 segment, so the size is found only if the probe skips
// that segment by its length field.
TEST(JpegProbe, JumpsOverA20000ByteApp1) {
  testsupport::TempDir dir;
  std::string big = exifApp1(std::string(20000 - 6, 'e'));
  testsupport::writeFile(dir.file("a.jpg"), jpegFile(big, 0xC0, 752, 500));
  DebugLogCapture log;
  int32_t w = 0, h = 0;
  EXPECT_TRUE(looksLikeJpeg(dir.file("a.jpg")));
  EXPECT_TRUE(jpegDimensions(dir.file("a.jpg"), w, h));
  EXPECT_EQ(w, 752);
  EXPECT_EQ(h, 500);
  EXPECT_TRUE(log.has("JPEG:  dimensions=752x500"));
}

TEST(JpegProbe, EveryKindOfFrameHeaderGivesTheSize) {
  testsupport::TempDir dir;
  // Baseline, extended, progressive, lossless and arithmetic-coded frames
  // hold the size alike; the Huffman table segment (C4) before a frame is
  // passed over, not read as one.
  for (int marker : {0xC0, 0xC1, 0xC2, 0xC3, 0xC9, 0xCA}) {
    const std::string name = dir.file("f" + std::to_string(marker) + ".jpg");
    testsupport::writeFile(name, std::string("\xFF\xD8", 2) + segment(0xE0, "JFIF") +
                                     segment(0xC4, std::string(20, '\x01')) +
                                     frameHeader(marker, 640, 480) + std::string("\xFF\xD9", 2));
    // The outputs start at −1, so a success that left them unwritten would fail the checks.
    int32_t w = -1, h = -1;
    EXPECT_TRUE(jpegDimensions(name, w, h)) << std::hex << marker;
    EXPECT_EQ(w, 640) << std::hex << marker;
    EXPECT_EQ(h, 480) << std::hex << marker;
  }
}

// Four failures: bytes that are not a marker after SOI log a parse error, a file with no SOI logs
// that it is not a JPEG, a 0xFFFF segment length runs past the end, and a missing file fails both
// probes.
TEST(JpegProbe, GarbageWhereASegmentShouldBeGivesFalse) {
  testsupport::TempDir dir;
  // The explicit length of 25 keeps the embedded zero byte, which would otherwise end the literal.
  testsupport::writeFile(dir.file("g.jpg"), std::string("\xFF\xD8\x00\x10garbage-garbage-garbage", 25));
  DebugLogCapture log;
  int32_t w = 0, h = 0;
  EXPECT_FALSE(jpegDimensions(dir.file("g.jpg"), w, h));
  EXPECT_TRUE(log.has("JPEG: Error parsing file"));
  testsupport::writeFile(dir.file("n.jpg"), "not a jpeg at all");
  EXPECT_FALSE(jpegDimensions(dir.file("n.jpg"), w, h));
  EXPECT_TRUE(log.has(dir.file("n.jpg") + " is not a jpeg file"));
  // A segment length that runs past the end.
  testsupport::writeFile(dir.file("t.jpg"), std::string("\xFF\xD8\xFF\xE0\xFF\xFF", 6));
  EXPECT_FALSE(jpegDimensions(dir.file("t.jpg"), w, h));
  EXPECT_FALSE(jpegDimensions(dir.file("missing.jpg"), w, h));
  EXPECT_FALSE(looksLikeJpeg(dir.file("missing.jpg")));
}

// "II" needs 42 stored low byte first and "MM" needs it high byte first. A swapped 42, other bytes
// after "II", and a two-byte file are all rejected. None of them passes the BMP probe.
TEST(TiffProbe, SignatureNeedsTheRightByteOrderOf42) {
  testsupport::TempDir dir;
  struct { const char* name; std::string bytes; bool tiff; } cases[] = {
      {"le", std::string("II\x2A\0", 4), true},
      {"be", std::string("MM\0\x2A", 4), true},
      {"be-with-le-42", std::string("MM\x2A\0", 4), false},
      {"le-raw", std::string("IIRO\x08\0\0\0", 8), false},
      {"short", "II", false},
  };
  for (const auto& c : cases) {
    testsupport::writeFile(dir.file(c.name), c.bytes);
    EXPECT_EQ(looksLikeTiff(dir.file(c.name)), c.tiff) << c.name;
    EXPECT_FALSE(looksLikeBmp(dir.file(c.name))) << c.name;
  }
}

// A negative (top-down) height is returned as stored, not made positive.
TEST(BmpProbe, BottomUpAndTopDown) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("up.bmp"), bmp(640, 480));
  testsupport::writeFile(dir.file("down.bmp"), bmp(640, -480));
  int32_t w = 0, h = 0;
  EXPECT_TRUE(looksLikeBmp(dir.file("up.bmp")));
  EXPECT_TRUE(bmpDimensions(dir.file("up.bmp"), w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_TRUE(bmpDimensions(dir.file("down.bmp"), w, h));
  EXPECT_EQ(h, -480);
  // 30 bytes is shorter than the 54 bytes of headers, and the probe gives false for it.
  testsupport::writeFile(dir.file("cut.bmp"), bmp(640, 480).substr(0, 30));
  EXPECT_FALSE(bmpDimensions(dir.file("cut.bmp"), w, h));
}

// The TIFF carries width and height tags plus 150 dpi resolutions and positions of 1 and 3 inches.
// The expected offsets are inches × dpi: 1 · 150 = 150 and 3 · 150 = 450. JPEG and BMP give offset
// 0.
TEST(ImageDimensions, EachFormatAndItsOffsets) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("a.jpg"), jpegFile("", 0xC0, 320, 200));
  TiffBuilder placed;
  placed.addIfd({longs(256, {64}), longs(257, {48}), rational(282, 150, 1), rational(283, 150, 1),
                 rational(286, 1, 1), rational(287, 3, 1)});
  testsupport::writeFile(dir.file("b.tif"), placed.build());
  testsupport::writeFile(dir.file("c.bmp"), bmp(33, -22));
  testsupport::writeFile(dir.file("d.txt"), "hello");
  struct { const char* name; bool ok; int w, h, x, y; } cases[] = {
      {"a.jpg", true, 320, 200, 0, 0},
      {"b.tif", true, 64, 48, 150, 450},
      {"c.bmp", true, 33, -22, 0, 0},
      {"d.txt", false, 0, 0, 0, 0},
      {"missing", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    DebugLogCapture log;
    // The −1 starts show that every output is written, with zeros on failure.
    int32_t w = -1, h = -1, x = -1, y = -1;
    EXPECT_EQ(imageDimensions(dir.file(c.name), w, h, x, y), c.ok) << c.name;
    EXPECT_EQ(w, c.w) << c.name;
    EXPECT_EQ(h, c.h) << c.name;
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
    // One log line is written per call, success or not, with the result and the size in the form W
    // x H + X + Y.
    std::string line = std::string("getImageDimensionsEx: ") + (c.ok ? "True" : "False") + ": " +
                       std::to_string(c.w) + "x" + std::to_string(c.h) + "+" + std::to_string(c.x) +
                       "+" + std::to_string(c.y);
    EXPECT_TRUE(log.has(line)) << c.name;
  }
}

}  // namespace
