// Memory of a fusion: besides the canvas-sized result and the level-1
// buffer, every image adds only one band of 25 rows (Laplacian pixels and
// combined weights) and three weight-map rows, whatever the height of the
// canvas. Measured from the
// tracked allocator's trace lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fusion/blend.h"
#include "engine/fusion/image_list.h"
#include "engine/imaging/pyramid_filters.h"

#include "tests/engine/blend_fixture.h"
#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

constexpr int W = 64, H = 300, LEVELS = 3;

// Largest total of tracked blocks alive at once, from "Mem|n|alloc|p|size"
// and "Mem|n|free|p" lines.
int64_t peakTrackedBytes(const std::string& trace) {
  std::map<std::string, int64_t> live;
  int64_t current = 0, peak = 0;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    // Progress marks without line ends may stand before a trace line.
    const size_t at = line.find("Mem|");
    if (at == std::string::npos) continue;
    std::vector<std::string> f;
    std::stringstream fields(line.substr(at));
    for (std::string part; std::getline(fields, part, '|');) f.push_back(part);
    if (f.size() == 5 && f[2] == "alloc") {
      live[f[3]] = std::stoll(f[4]);
      current += live[f[3]];
      peak = std::max(peak, current);
    } else if (f.size() == 4 && f[2] == "free") {
      current -= live[f[3]];
      live.erase(f[3]);
    }
  }
  return peak;
}

int64_t fusionPeak(int images, const std::string& folder) {
  blendfixture::ScopedEngineState state(folder);
  FusionSettings settings;
  settings.canvas = Region{0, 0, W, H};
  settings.outputBits = 8;
  settings.outputName = folder + "/out.tif";
  for (IterationSettings& it : settings.iteration) it = {0.5f, 0.5f, 0.0f, COMBINE_AVERAGE};
  const ExposureTables tables = buildExposureTables(settings.gamma, settings.curve);
  ImageList list = createImageList(images);
  for (int i = 0; i < images; ++i) {
    const std::string name = folder + "/img" + std::to_string(i) + ".tif";
    addImage(list, name, KIND_INPUT, SCALE_FULL);
    blendfixture::analyzeSynthetic(
        settings, tables, name, blendfixture::constantImage(W, H, 1000 * (i + 1), 2000, 3000), W, H, LEVELS);
  }
  std::string trace;
  {
    ScopedTraces traces(false, true);
    testing::internal::CaptureStdout();
    fuseImages(settings, list, LEVELS, 0.5f, 0.5f, 0.0f, COMBINE_AVERAGE, settings.outputName,
               false);
    trace = testing::internal::GetCapturedStdout();
  }
  return peakTrackedBytes(trace);
}

TEST(BlendMemory, EachImageAddsOneBandNotOneLevel) {
  testsupport::TempDir tmp;
  const int64_t canvas = int64_t{W} * H * 8;
  const LevelDims half = levelSize(W, H, 1);
  const int64_t level1 = int64_t{half.width} * half.height * 8;
  // One band of Laplacian pixels and combined weights per image, and its
  // own three weight-map rows (images are read in parallel).
  const int64_t band = int64_t{BLEND_BAND_ROWS} * W * (8 + 2) + int64_t{W} * 3 * 2;
  // A single row: the TIFF writer's.
  const int64_t rows = int64_t{W} * 8;

  int64_t previous = 0;
  for (int n : {1, 2, 4, 8}) {
    const int64_t peak = fusionPeak(n, tmp.path());
    RecordProperty("peak_bytes_" + std::to_string(n), std::to_string(peak));
    EXPECT_LE(peak, canvas + level1 + n * band + rows) << n << " images";
    if (previous != 0) {
      // Doubling the images adds at most their bands, far less than a
      // level per image (H rows).
      EXPECT_LE(peak - previous, (n / 2) * band) << n << " images";
    }
    previous = peak;
  }
}

}  // namespace
