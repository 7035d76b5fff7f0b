// Result pixels of whole engine runs against checksums recorded from a
// known-good build: any change to the arithmetic, the file handling or
// the order of the work that alters a single result bit shows here.
// Set ORVANE_GOLDEN_PRINT=1 to print the checksums a build produces, =2
// to print each run's console output as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/jpeg_io.h"

#include "tests/engine/fusion_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// The sanitizer build skips the large sample set.
constexpr bool kSanitized = testsupport::kSanitizedBuild;

// FNV-1a over the image's shape and its decoded samples.
class Checksum {
 public:
  void add(uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash_ ^= (value >> (8 * i)) & 0xFF;
      hash_ *= 0x100000001b3ULL;
    }
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Checksum of the decoded pixels of a result (TIFF or JPEG), 0 when it
// cannot be read.
uint64_t resultChecksum(const std::string& path) {
  Checksum sum;
  if (path.size() > 4 && path.substr(path.size() - 4) == ".jpg") {
    int w = 0, h = 0, comps = 0, bits = 0;
    if (probeJpeg(path, w, h, comps, bits) != 0) return 0;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    if (readJpeg(path, rgb.data()) != 0) return 0;
    sum.add(static_cast<uint64_t>(w), 4);
    sum.add(static_cast<uint64_t>(h), 4);
    for (uint8_t v : rgb) sum.add(v, 1);
    return sum.value();
  }
  const fixtures::TiffImage image = fixtures::readTiff(path);
  if (!image.ok) return 0;
  sum.add(static_cast<uint64_t>(image.width), 4);
  sum.add(static_cast<uint64_t>(image.height), 4);
  sum.add(static_cast<uint64_t>(image.samples), 4);
  sum.add(static_cast<uint64_t>(image.bits), 4);
  sum.add(static_cast<uint64_t>(std::lround(image.xPosition * 150)), 4);
  sum.add(static_cast<uint64_t>(std::lround(image.yPosition * 150)), 4);
  for (int v : image.data) sum.add(static_cast<uint64_t>(v), 2);
  return sum.value();
}

// Scene radiance in 0..1: gradients, edges and colour.
double radiance(int x, int y, int c) {
  const double base = 0.02 + 0.9 * (x % 53) / 53.0 * ((y / 13) % 2 ? 1.0 : 0.35) +
                      0.05 * std::sin(0.2 * x + 0.13 * y);
  return std::clamp(base * (c == 0 ? 1.0 : c == 1 ? 0.8 : 0.6), 0.0, 1.0);
}

int shot(int x, int y, int c, double stops) {
  const double v = std::min(1.0, radiance(x, y, c) * std::pow(2.0, stops));
  return static_cast<int>(255 * std::pow(v, 1 / 2.2));
}

// Frame `index` of a focus set: fine detail sharp in one third of the
// width, a flat average elsewhere.
int focusShot(int x, int y, int c, int index, int width) {
  const bool sharp = x * 3 / width == index;
  const int detail = ((x / 2 + y / 2) % 2) ? 200 : 40;
  const int v = sharp ? detail : 120;
  return std::clamp(v + c * 10 - (y % 17), 0, 255);
}

// The small sets keep every step in one thread; the large ones are big
// enough for the work to be split over cores.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kLargeWidth = 720;
constexpr int kLargeHeight = 480;

struct GoldenCase {
  const char* name;
  const char* set;  // "bracket", "focus" (also "_large"), "house", "pcb"
  std::vector<std::string> options;
  const char* output;
  uint64_t checksum;
};

class GoldenResults : public ::testing::TestWithParam<GoldenCase> {
 protected:
  // Inputs of a set, generated in the work folder or taken from the
  // sample photographs.
  std::vector<std::string> inputs(const std::string& set) {
    std::vector<std::string> names;
    const bool large = set.size() > 6 && set.substr(set.size() - 6) == "_large";
    const int width = large ? kLargeWidth : kWidth;
    const int height = large ? kLargeHeight : kHeight;
    if (set.rfind("bracket", 0) == 0) {
      // "bracket_pairs": two pairs of like exposures, fused as groups first.
      const bool pairs = set == "bracket_pairs";
      const double stops[] = {-2, pairs ? -1.95 : -0.5, pairs ? 0.98 : 1};
      for (int i = 0; i < 3; ++i) {
        const std::string name = work_.file("b" + std::to_string(i) + ".tif");
        const double s = stops[i];
        fixtures::writeTiff(name, Region{0, 0, width, height}, 3,
                            [s](int x, int y, int c) { return shot(x, y, c, s); });
        names.push_back(name);
      }
      // A frame with placement on the canvas, covering part of it.
      const std::string placed = work_.file("b3.tif");
      const double placedStops = pairs ? 1.02 : 2.2;
      const Region region{12, 10, width - 30, height - 24};
      fixtures::writeTiff(placed, region, 4, [&](int x, int y, int c) {
        return c == 3 ? 255 : shot(x + region.x, y + region.y, c, placedStops);
      });
      names.push_back(placed);
    } else if (set.rfind("focus", 0) == 0) {
      for (int i = 0; i < 3; ++i) {
        const std::string name = work_.file("f" + std::to_string(i) + ".jpg");
        fixtures::writeJpegFile(name, width, height, [i, width](int x, int y, int c) {
          return focusShot(x, y, c, i, width);
        });
        names.push_back(name);
      }
    } else {
      const std::string dir = testsupport::sampleSetDir(set);
      for (const std::string& name : testsupport::listDir(dir))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") names.push_back(dir + "/" + name);
      std::sort(names.begin(), names.end());
    }
    return names;
  }

  testsupport::TempDir work_;
  testsupport::TempDir tmp_;
};

TEST_P(GoldenResults, ResultPixelsMatchTheRecordedChecksum) {
  const GoldenCase& c = GetParam();
  const std::string set = c.set;
  if (set == "house" || set == "pcb") {
    REQUIRE_SAMPLE_SET(set);
    if (set == "pcb" && kSanitized) GTEST_SKIP() << "too slow under the sanitizers";
  }
  std::vector<std::string> args{ORVANE_BIN};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("-o");
  args.push_back(work_.file(c.output));
  const std::vector<std::string> names = inputs(set);
  args.insert(args.end(), names.begin(), names.end());
  const auto r = testsupport::runProgram(args, work_.path(), {"TMPDIR=" + tmp_.path()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const uint64_t sum = resultChecksum(work_.file(c.output));
  if (const char* print = std::getenv("ORVANE_GOLDEN_PRINT")) {
    std::printf("GOLDEN %s 0x%016" PRIx64 "ULL\n", c.name, sum);
    if (print[0] == '2') std::printf("%s", r.output.c_str());
  }
  EXPECT_EQ(sum, c.checksum) << c.name;
}

const std::vector<std::string> kFocus = {"-p", "1", "--wExposure", "0", "--wSaturation", "0",
                                         "--wContrast", "1", "--wMode", "1"};

INSTANTIATE_TEST_SUITE_P(
    Runs, GoldenResults,
    ::testing::Values(
        GoldenCase{"bracket_default", "bracket", {}, "r.tif", 0x8159b15e6ae8ff78ULL},
        GoldenCase{"bracket_ycc", "bracket", {"-c"}, "r.tif", 0xb02d3c6de491ab89ULL},
        GoldenCase{"bracket_wrap", "bracket", {"-w"}, "r.tif", 0xe7960ac9efc07f37ULL},
        GoldenCase{"bracket_noise", "bracket", {"-nb", "-nl", "1", "-nc", "1"}, "r.tif", 0xa95ae930786b888bULL},
        GoldenCase{"bracket_16bit", "bracket", {"-a", "16"}, "r.tif", 0x8dc368fe80c0b696ULL},
        GoldenCase{"bracket_hybrid_u4", "bracket", {"--wMode", "2", "-u", "4"}, "r.tif", 0x8159b15e6ae8ff78ULL},
        GoldenCase{"bracket_maximum", "bracket", {"--wMode", "1", "-t", "0.5"}, "r.tif", 0xd802f0786ac5b4f7ULL},
        GoldenCase{"bracket_jpeg", "bracket", {}, "r.jpg", 0x808a4f53a4874336ULL},
        GoldenCase{"groups", "bracket_pairs", {}, "r.tif", 0xe97ff8c27b9deef0ULL},
        GoldenCase{"groups_kept", "bracket_pairs", {"-f"}, "r.tif", 0xe97ff8c27b9deef0ULL},
        GoldenCase{"groups_16bit", "bracket_pairs", {"-a", "16"}, "r.tif", 0xdc451d29ed16ce8eULL},
        GoldenCase{"focus_blend", "focus", kFocus, "r.tif", 0x86c0d6dfddf4e416ULL},
        GoldenCase{"focus_debug_files", "focus", {"-d", "-f", "--compression", "LZW"}, "r.tif", 0x86c0d6dfddf4e416ULL},
        GoldenCase{"large_default", "bracket_large", {}, "r.tif", 0x006428694f18166eULL},
        GoldenCase{"large_ycc_wrap", "bracket_large", {"-c", "-w"}, "r.tif", 0x7d42df3a1b84c37fULL},
        GoldenCase{"large_maximum_noise", "bracket_large",
                   {"-p", "1", "--wMode", "1", "-nf", "-nl", "2", "-nc", "2", "-v"}, "r.tif", 0x9ed99c7962e614d2ULL},
        GoldenCase{"large_noise_end", "bracket_large", {"-nb", "-nl", "1", "-nc", "1"}, "r.tif", 0x3d8be6e15635cf8aULL},
        GoldenCase{"large_focus", "focus_large", kFocus, "r.tif", 0x1ae96c29c2d4124cULL},
        GoldenCase{"house_default", "house", {}, "r.tif", 0x2079d8d0cbbad1f8ULL},
        GoldenCase{"house_focus", "house", kFocus, "r.tif", 0xd5af24e8bf8e78f0ULL},
        GoldenCase{"pcb_default", "pcb", {}, "r.tif", 0xce5b53ecc05fb691ULL},
        GoldenCase{"pcb_focus", "pcb", kFocus, "r.tif", 0xce5b53ecc05fb691ULL}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
