// A fused result keeps the photograph's identity: the middle frame's
// camera metadata with what no longer holds rewritten, the frames'
// orientation and their colour profile; --no-metadata leaves the file as
// it was before any of this.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/fusion_fixtures.h"
#include "tests/engine/photo_identity_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

// The expected Software value, built from the version macro. It is checked in both
// Exif.Image.Software and Xmp.orvane.Software, so a mismatch in either tag fails the test.
const std::string kSoftware = std::string("Orvane ") + ORVANE_VERSION;

// A decoded image. Zero width and height with empty samples is what an unreadable file leaves
// behind.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<int> samples;
};

// Picks the reader by a ".jpg" suffix and reads any other name as TIFF. If the JPEG probe or read
// fails, it returns early and samples stays empty, which samePixels treats as "not the same".
Decoded decode(const std::string& path) {
  Decoded d;
  if (path.size() > 4 && path.substr(path.size() - 4) == ".jpg") {
    int comps = 0, bits = 0;
    if (probeJpeg(path, d.width, d.height, comps, bits) != 0) return d;
    // The cast happens before the multiply so the product is a size_t: a 48 x 40 frame gives 48 *
    // 40 * 3 = 5760 bytes.
    std::vector<uint8_t> rgb(static_cast<size_t>(d.width) * d.height * 3);
    if (readJpeg(path, rgb.data()) != 0) return d;
    d.samples.assign(rgb.begin(), rgb.end());
    return d;
  }
  const fixtures::TiffImage image = fixtures::readTiff(path);
  d.width = image.width;
  d.height = image.height;
  d.samples = image.data;
  return d;
}

// The non-empty check keeps two unreadable files from comparing equal. Without it, both would be 0
// x 0 with empty samples.
bool samePixels(const std::string& a, const std::string& b) {
  const Decoded x = decode(a), y = decode(b);
  return x.width == y.width && x.height == y.height && !x.samples.empty() &&
         x.samples == y.samples;
}

// Inputs are appended after the options in the given order. That order is what
// Xmp.orvane.SourceFiles must later record.
std::vector<std::string> withInputs(std::vector<std::string> args,
                                    const std::vector<std::string>& inputs) {
  args.insert(args.end(), inputs.begin(), inputs.end());
  return args;
}

struct ResultCase {
  const char* name;
  std::vector<std::string> options;
  const char* output;
  // Held as a string so it compares directly with the tag text from listMetadata.
  const char* width;  // of the result, as the dimension tags must say
};

class CameraMetadata : public ::testing::TestWithParam<ResultCase> {};

// Each frame is tagged with its own capture time and the small thumb.jpg. Frames a, b and c get
// 10:00:01, :02 and :03, so the DateTimeOriginal of the result shows which frame the metadata came
// from.
TEST_P(CameraMetadata, ResultCarriesTheMiddleFramesMetadataRewrittenForItself) {
  const ResultCase& c = GetParam();
  Scratch s;
  // An 8 x 6 picture to embed as each frame's thumbnail. The loop near the end checks that none of
  // it reaches the result.
  programrun::writeFrame(s.file("thumb.jpg"), 0, 8, 6);
  const std::vector<std::string> frames = photoid::writeBracket(s);
  const char* times[] = {"2026:05:01 10:00:01", "2026:05:01 10:00:02", "2026:05:01 10:00:03"};
  // times has three entries, matching the three frames of the bracket.
  for (size_t i = 0; i < frames.size(); ++i)
    photoid::tagAsCamera(s.file(frames[i]), times[i], s.file("thumb.jpg"));

  // Given in another order: the source frame is the middle one by name.
  const auto r = s.run(withInputs(c.options, {"c.jpg", "a.jpg", "b.jpg"}));
  // ASSERT stops here because every later check reads the output file.
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(contains(r.output, "Warning")) << r.output;
  auto tags = photoid::listMetadata(s.file(c.output));
  EXPECT_EQ(tags["Exif.Image.Make"], "Fujiwara");
  EXPECT_EQ(tags["Exif.Image.Model"], "FX-9 Pro");
  EXPECT_EQ(tags["Exif.Image.Copyright"], "Ada Example");
  EXPECT_EQ(tags["Exif.Photo.LensModel"], "Zoom 24-70mm F2.8");
  // The value 10:00:02 is b.jpg's, not that of c.jpg, which was given first.
  EXPECT_EQ(tags["Exif.Photo.DateTimeOriginal"], "2026:05:01 10:00:02");
  EXPECT_EQ(tags["Exif.GPSInfo.GPSLatitudeRef"], "N");
  EXPECT_EQ(tags["Exif.GPSInfo.GPSLatitude"], "48/1 51/1 2400/100");
  EXPECT_EQ(tags["Xmp.xmp.Rating"], "4");
  // The dimension tags must describe the result; the decode below checks they agree with 48 x 40.
  EXPECT_EQ(tags["Exif.Photo.PixelXDimension"], c.width);
  EXPECT_EQ(tags["Exif.Photo.PixelYDimension"], "40");
  EXPECT_EQ(tags["Exif.Image.Software"], kSoftware);
  // The result is tagged upright, 1.
  EXPECT_EQ(tags["Exif.Image.Orientation"], "1");
  // SourceFiles keeps the command-line order (c, a, b), while MetadataFrom names the middle frame
  // by sorted name.
  EXPECT_EQ(tags["Xmp.orvane.SourceFiles"], "c.jpg, a.jpg, b.jpg");
  EXPECT_EQ(tags["Xmp.orvane.MetadataFrom"], "b.jpg");
  EXPECT_EQ(tags["Xmp.orvane.Software"], kSoftware);
  // The recorded options must include "-l 3"; the next check forbids the output file name in them.
  EXPECT_TRUE(contains(tags["Xmp.orvane.Options"], "-l 3")) << tags["Xmp.orvane.Options"];
  EXPECT_FALSE(contains(tags["Xmp.orvane.Options"], c.output)) << "the output name is no option";
  // Any key naming a thumbnail means the old frame's picture was copied.
  for (const auto& [key, value] : tags)
    EXPECT_FALSE(contains(key, "Thumbnail")) << key << " is the old frame's picture";

  // The result still is the picture the engine made, readable as before.
  const Decoded result = decode(s.file(c.output));
  // Checked for the 8-bit TIFF, 16-bit TIFF and JPEG cases alike.
  EXPECT_EQ(result.width, 48);
  EXPECT_EQ(result.height, 40);
}

// The three cases differ only in format and bit depth (-a 16). The lambda names each instance
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Results, CameraMetadata,
    ::testing::Values(ResultCase{"Tiff8", {"-l", "3", "-o", "out.tif"}, "out.tif", "48"},
                      ResultCase{"Tiff16", {"-l", "3", "-a", "16", "-o", "out.tif"}, "out.tif", "48"},
                      ResultCase{"Jpeg", {"-l", "3", "-o", "out.jpg"}, "out.jpg", "48"}),
    [](const auto& info) { return info.param.name; });

class NoMetadata : public ::testing::TestWithParam<const char*> {};

// --no-metadata gives the very bytes a run of frames without metadata gives.
TEST_P(NoMetadata, GivesTheBytesOfARunWithoutMetadata) {
  // Two folders hold the same bracket; only the tagged one gets camera metadata. Both runs use
  // identical arguments.
  const std::string output = GetParam();
  Scratch plain, tagged;
  const std::vector<std::string> frames = photoid::writeBracket(plain);
  photoid::writeBracket(tagged);
  for (const std::string& f : frames) photoid::tagAsCamera(tagged.file(f), "2026:05:01 10:00:00");

  const auto a = plain.run(withInputs({"--no-metadata", "-o", output}, frames));
  const auto b = tagged.run(withInputs({"--no-metadata", "-o", output}, frames));
  ASSERT_EQ(a.exitCode, 0) << a.output;
  ASSERT_EQ(b.exitCode, 0) << b.output;
  // Byte equality shows nothing from the tags reaches the file, not even the fusion record.
  EXPECT_EQ(testsupport::readFile(plain.file(output)), testsupport::readFile(tagged.file(output)));
  const auto tags = photoid::listMetadata(tagged.file(output));
  EXPECT_EQ(tags.count("Exif.Image.Make"), 0u);
  EXPECT_EQ(tags.count("Xmp.xmp.Rating"), 0u);
  EXPECT_EQ(tags.count("Xmp.orvane.SourceFiles"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Results, NoMetadata, ::testing::Values("out.tif", "out.jpg"));

// Frames with no camera tags still get the Software tag and the source list in sorted order, but
// no Make.
TEST(ResultIdentity, FramesWithoutMetadataStillGiveTheFusionRecord) {
  Scratch s;
  const std::vector<std::string> frames = photoid::writeBracket(s);
  const auto r = s.run(withInputs({"-o", "out.tif"}, frames));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto tags = photoid::listMetadata(s.file("out.tif"));
  EXPECT_EQ(tags["Exif.Image.Software"], kSoftware);
  EXPECT_EQ(tags["Xmp.orvane.SourceFiles"], "a.jpg, b.jpg, c.jpg");
  EXPECT_EQ(tags.count("Exif.Image.Make"), 0u);
}

// Frames stored lying on their side (Orientation 6) are fused as stored:
// the result is tagged 6 and its pixels are those of the untagged run.
TEST(ResultOrientation, SharedOrientationIsCarriedAndPixelsStayAsStored) {
  // Each format gets fresh scratch folders, so the two runs never share files.
  for (const char* output : {"out.tif", "out.jpg"}) {
    Scratch plain, turned;
    const std::vector<std::string> frames = photoid::writeBracket(plain);
    photoid::writeBracket(turned);
    for (const std::string& f : frames) photoid::setOrientation(turned.file(f), 6);
    const auto a = plain.run(withInputs({"-o", output}, frames));
    const auto b = turned.run(withInputs({"-o", output}, frames));
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    EXPECT_FALSE(contains(b.output, "orientation")) << b.output;
    // The shared Orientation 6 is copied to the result.
    EXPECT_EQ(photoid::listMetadata(turned.file(output))["Exif.Image.Orientation"], "6") << output;
    // The pixels equal the untagged run, so no rotation was applied.
    EXPECT_TRUE(samePixels(plain.file(output), turned.file(output))) << output;
  }
}

// Upright content of a 48 x 40 frame.
int uprightSample(int x, int y, int c, int exposure) {
  // For example x=1, y=2, c=0 and exposure 0 give ((7+6)%64)*2 = 26. The result is clamped to
  // 0..255, so exposure -40 at the origin gives 0.
  const int v = ((x * 7 + y * 3) % 64) * 2 + c * 20 + exposure;
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

// One frame of the set was stored turned a quarter (and tagged so): it is
// turned upright before fusing, so the result equals the run of upright
// frames, says so, and is tagged upright.
TEST(ResultOrientation, MixedOrientationsAreTurnedUpright) {
  // swapped is true for the quarter turns 6 and 8, which store the frame 40 wide and 48 high.
  // Orientation 3 is a half turn and keeps 48 x 40.
  struct Stored {
    int orientation;
    bool swapped;
  };
  // The middle frame is stored turned by the orientation, the others upright.
  for (const Stored stored : {Stored{6, true}, Stored{8, true}, Stored{3, false}}) {
    Scratch upright, mixed;
    const int exposures[] = {-40, 0, 40};
    const char* names[] = {"a.tif", "b.tif", "c.tif"};
    for (int i = 0; i < 3; ++i) {
      const int e = exposures[i];
      fixtures::writeTiff(upright.file(names[i]), Region{0, 0, 48, 40}, 3,
                          [e](int x, int y, int c) { return uprightSample(x, y, c, e); });
      // Frames a and c are written identically in both folders; only b differs.
      if (i != 1) {
        fixtures::writeTiff(mixed.file(names[i]), Region{0, 0, 48, 40}, 3,
                            [e](int x, int y, int c) { return uprightSample(x, y, c, e); });
        continue;
      }
      const int o = stored.orientation;
      const Region region{0, 0, stored.swapped ? 40 : 48, stored.swapped ? 48 : 40};
      fixtures::writeTiff(mixed.file(names[i]), region, 3, [e, o](int x, int y, int c) {
        // The upright pixel this stored pixel becomes.
        if (o == 6) return uprightSample(47 - y, x, c, e);
        if (o == 8) return uprightSample(y, 39 - x, c, e);
        return uprightSample(47 - x, 39 - y, c, e);
      });
      photoid::setOrientation(mixed.file(names[i]), o);
    }
    const auto a = upright.run({"-o", "out.tif", "a.tif", "b.tif", "c.tif"});
    const auto b = mixed.run({"-o", "out.tif", "a.tif", "b.tif", "c.tif"});
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    // The whole message, including its newline, must appear.
    EXPECT_TRUE(contains(b.output, "The frames differ in orientation: turning every frame upright\n"))
        << b.output;
    EXPECT_EQ(photoid::listMetadata(mixed.file("out.tif"))["Exif.Image.Orientation"], "1");
    EXPECT_TRUE(samePixels(upright.file("out.tif"), mixed.file("out.tif")))
        << "orientation " << stored.orientation;
    // The turned copy of b must be removed along with the run's folder.
    EXPECT_TRUE(mixed.runFolders().empty()) << "the turned copy goes with the run";
  }
}

// Both profile files must exist, or the profile tests skip.
bool profilesInstalled() {
  return testsupport::pathExists(photoid::kAdobeRgbProfile) &&
         testsupport::pathExists(photoid::kSrgbProfile);
}

TEST(ResultProfile, SharedProfileIsCarriedByteForByte) {
  if (!profilesInstalled()) GTEST_SKIP() << "icc-profiles-free is not installed";
  const std::string adobe = testsupport::readFile(photoid::kAdobeRgbProfile);
  for (const char* output : {"out.tif", "out.jpg"}) {
    Scratch plain, tagged;
    const std::vector<std::string> frames = photoid::writeBracket(plain);
    photoid::writeBracket(tagged);
    for (const std::string& f : frames) photoid::embedProfile(tagged.file(f), photoid::kAdobeRgbProfile);
    const auto a = plain.run(withInputs({"-o", output}, frames));
    // This run uses --no-metadata, yet the profile must still be carried, so the profile travels
    // apart from the metadata.
    const auto b = tagged.run(withInputs({"--no-metadata", "-o", output}, frames));
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    EXPECT_FALSE(contains(b.output, "Converting")) << b.output;
    EXPECT_EQ(photoid::profileBytes(tagged.file(output)), adobe) << output;
    // An untagged run gains no profile; the empty string means none.
    EXPECT_EQ(photoid::profileBytes(plain.file(output)), "") << "untagged stays untagged";
    EXPECT_TRUE(samePixels(plain.file(output), tagged.file(output))) << output;
  }
}

// b.jpg is the middle frame, so its Adobe RGB profile is the target. Only a.jpg (sRGB) needs
// converting; c.jpg already matches.
TEST(ResultProfile, DifferentProfilesAreConvertedToTheSourceFramesProfile) {
  if (!profilesInstalled()) GTEST_SKIP() << "icc-profiles-free is not installed";
  Scratch s;
  const std::vector<std::string> frames = photoid::writeBracket(s);
  photoid::embedProfile(s.file("a.jpg"), photoid::kSrgbProfile);
  photoid::embedProfile(s.file("b.jpg"), photoid::kAdobeRgbProfile);
  photoid::embedProfile(s.file("c.jpg"), photoid::kAdobeRgbProfile);
  const auto r = s.run(withInputs({"-o", "out.tif"}, frames));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Converting the colours of a.jpg to the colour profile of b.jpg\n"))
      << r.output;
  EXPECT_FALSE(contains(r.output, "colours of c.jpg")) << r.output;
  EXPECT_EQ(photoid::profileBytes(s.file("out.tif")),
            testsupport::readFile(photoid::kAdobeRgbProfile));
}

}  // namespace
