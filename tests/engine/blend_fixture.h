// Fixtures for the blending tests and benchmarks: a private temporary
// folder for the engine, and level files and weight maps of synthetic
// images written the way the analysis pass writes them.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/fusion/fusion_settings.h"
#include "engine/fusion/laplacian_pyramid.h"
#include "engine/fusion/weight_curve.h"
#include "engine/fusion/weight_maps.h"
#include "engine/imaging/pixel.h"

namespace blendfixture {

// Points the engine's temporary folder (TMPDIR) at dir while it lives.
class ScopedEngineState {
 public:
  explicit ScopedEngineState(const std::string& dir) {
    const char* old = std::getenv("TMPDIR");
    hadTmp_ = old != nullptr;
    if (hadTmp_) oldTmp_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~ScopedEngineState() {
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  ScopedEngineState(const ScopedEngineState&) = delete;
  ScopedEngineState& operator=(const ScopedEngineState&) = delete;

 private:
  bool hadTmp_ = false;
  std::string oldTmp_;
};

inline std::vector<WorkPixel> constantImage(int width, int height, int r, int g, int b,
                                            int alpha = ALPHA_OPAQUE) {
  return std::vector<WorkPixel>(static_cast<size_t>(width) * static_cast<size_t>(height),
                                WorkPixel{static_cast<int16_t>(r), static_cast<int16_t>(g),
                                          static_cast<int16_t>(b), static_cast<int16_t>(alpha)});
}

// Writes Laplacian level `level` of an image directly (uncompressed, as a
// run without -d does).
inline void writeLevel(const std::string& image, int level, const std::vector<WorkPixel>& pixels,
                       int width, int height) {
  writeLaplacianLevel(laplacianLevelName(image, level), pixels.data(), width, height,
                      TiffWriteSettings{});
}

// Writes a weight map of an image directly.
inline void writeMap(const std::string& image, int kind, int level,
                     const std::vector<uint16_t>& map, int width, int height) {
  writeWeightMap(weightMapName(image, kind, level), map.data(), width, height,
                 TiffWriteSettings{});
}

// Builds the Laplacian pyramid of image (canvas size) and writes its level
// files and the weight maps that weightMapNeeded asks for (from settings),
// as the analysis pass does; tables are those of settings.
inline void analyzeSynthetic(const FusionSettings& settings, const ExposureTables& tables,
                             const std::string& name, std::vector<WorkPixel> image, int width,
                             int height, int levels) {
  std::vector<uint16_t> map(image.size());
  const WeightMapSettings maps = settings.weightMaps(tables);
  const TiffWriteSettings files = settings.tiffWrite();
  auto needed = [&](int kind, int l) {
    return weightMapNeeded(kind, l, levels, settings.iteration, settings.exposureBlendLevels);
  };
  PyramidLevelHooks hooks;
  hooks.onGaussian = [&](int l, const WorkPixel* g, int w, int h) {
    for (int kind : {WEIGHT_EXPOSURE, WEIGHT_SATURATION}) {
      if (!needed(kind, l)) continue;
      makeWeightMap(kind, g, nullptr, w, h, map.data(), maps);
      writeWeightMap(weightMapName(name, kind, l), map.data(), w, h, files);
    }
  };
  hooks.onLaplacian = [&](int l, const WorkPixel* lap, int w, int h) {
    if (!needed(WEIGHT_CONTRAST, l)) return;
    makeWeightMap(WEIGHT_CONTRAST, nullptr, lap, w, h, map.data(), maps);
    writeWeightMap(weightMapName(name, WEIGHT_CONTRAST, l), map.data(), w, h, files);
  };
  buildLaplacianPyramid(name, image.data(), width, height, levels, hooks, settings.pyramid());
}

// Names of the files in a folder.
inline std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

}  // namespace blendfixture
