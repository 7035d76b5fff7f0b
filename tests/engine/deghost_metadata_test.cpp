// With ghost removal on, the result takes its metadata from the frame that
// removal keeps its moving content from, the reference; without it, from
// the middle frame. Each frame here is tagged as a different camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/moving_bracket_fixture.h"
#include "tests/engine/photo_identity_fixture.h"

namespace {

using movingbracket::Frame;
using movingbracket::Square;
using programrun::contains;
using programrun::Scratch;

using movingbracket::kHeight;
using movingbracket::kLeft;
using movingbracket::kMiddle;
using movingbracket::kRight;
using movingbracket::kWidth;

void tagFrame(const std::string& path, int index) {
  Exiv2::Image::AutoPtr image = photoid::openImage(path);
  Exiv2::ExifData exif = image->exifData();
  exif["Exif.Image.Make"] = "Maker " + std::to_string(index);
  exif["Exif.Image.Model"] = "Body " + std::to_string(index);
  image->setExifData(exif);
  Exiv2::XmpData xmp;
  xmp["Xmp.xmp.Rating"] = std::to_string(index + 1);
  image->setXmpData(xmp);
  image->writeMetadata();
}

struct SourceCase {
  const char* name;
  std::vector<std::string> options;
  int source;  // the input whose metadata the result carries
};

class DeghostMetadata : public ::testing::TestWithParam<SourceCase> {};

// The bright window clips in d0 and d1; d2, the darkest, clips nothing and
// is the reference removal picks, while d1 is the middle frame.
TEST_P(DeghostMetadata, ResultCarriesTheReferenceFramesMetadata) {
  const SourceCase& c = GetParam();
  Scratch s;
  const std::vector<Frame> frames = {{0.3, kLeft}, {1.5, kMiddle}, {-2.0, kRight}};
  const std::vector<std::string> inputs =
      movingbracket::writeBracket(s.file("d"), frames, kWidth, kHeight, true);
  for (size_t i = 0; i < inputs.size(); ++i) tagFrame(inputs[i], static_cast<int>(i));

  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"-o", s.file("out.tif")});
  args.insert(args.end(), inputs.begin(), inputs.end());
  const auto r = s.run(args);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(contains(r.output, "Warning")) << r.output;
  if (!c.options.empty()) {
    EXPECT_TRUE(contains(r.output, "Removing ghosts: reference " + inputs[c.source])) << r.output;
  }

  const std::string n = std::to_string(c.source);
  auto tags = photoid::listMetadata(s.file("out.tif"));
  EXPECT_EQ(tags["Exif.Image.Make"], "Maker " + n);
  EXPECT_EQ(tags["Exif.Image.Model"], "Body " + n);
  EXPECT_EQ(tags["Xmp.xmp.Rating"], std::to_string(c.source + 1));
  EXPECT_EQ(tags["Xmp.orvane.MetadataFrom"], "d" + n + ".tif");
  EXPECT_EQ(tags["Xmp.orvane.SourceFiles"], "d0.tif, d1.tif, d2.tif");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DeghostMetadata,
    ::testing::Values(SourceCase{"FewestClipped", {"--deghost"}, 2},
                      SourceCase{"ChosenReference", {"--deghost", "--deghost-ref", "1"}, 0},
                      SourceCase{"WithoutDeghostMiddle", {}, 1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
