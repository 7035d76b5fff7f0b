// The analysis pass: every image of a list is placed on the canvas, its
// Laplacian pyramid and weight maps are written to temporary files and its
// relative exposure is estimated.
#include "engine/fusion/driver.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/run_folder.h"
#include "engine/base/console.h"
#include "engine/base/diagnostics.h"
#include "engine/base/elapsed.h"
#include "engine/base/machine_lines.h"
#include "engine/base/ordered_tasks.h"
#include "engine/base/parallel_rows.h"
#include "engine/base/run_temp_files.h"
#include "engine/base/temp_files.h"
#include "engine/base/thread_budget.h"
#include "engine/base/tracked_alloc.h"
#include "engine/fusion/alignment.h"
#include "engine/fusion/canvas_read.h"
#include "engine/fusion/focus_weights.h"
#include "engine/fusion/ghost_sample.h"
#include "engine/fusion/laplacian_pyramid.h"
#include "engine/fusion/weight_curve.h"
#include "engine/fusion/weight_maps.h"
#include "engine/imaging/ycc.h"
#include "engine/io/tiff_io.h"

namespace {

constexpr int kWeightKinds[] = {WEIGHT_EXPOSURE, WEIGHT_CONTRAST, WEIGHT_SATURATION};

// The level whose exposure is estimated: the first whose smaller side is at
// most 50 pixels, else the top level.
int estimateLevel(int width, int height, int levels) {
  for (int l = 0; l < levels; ++l) {
    const LevelDims dims = levelSize(width, height, l);
    if (std::min(dims.width, dims.height) <= 50) return l;
  }
  return levels - 1;
}

// The level and weight files of an entry are deleted at exit unless the
// run ends normally first (or -d keeps them).
void registerLevelFiles(const std::string& name, int levels, bool debugFiles) {
  if (debugFiles) return;
  for (int l = 0; l < levels; ++l) {
    registerTempFile(laplacianLevelName(name, l));
    for (int kind : kWeightKinds) registerTempFile(weightMapName(name, kind, l));
  }
}

// Levels and maps may stay in memory when the run has a budget for them,
// unless -d keeps their files or a trace (-dm, the TIFF debug log) lists
// every file and allocation as it always has.
bool levelsInMemoryAllowed(const FusionSettings& settings) {
  return settings.levelMemory != nullptr && !settings.diagnostics.debugFiles &&
         !memoryTraceOn() && !tiffDebugLogEnabled();
}

// Map kinds kept with the levels: exposure and saturation where a level
// needs them (contrast is made again from the kept level).
int keptMapKinds(const FusionSettings& settings, int levels) {
  int kinds = 0;
  for (int kind : {WEIGHT_EXPOSURE, WEIGHT_SATURATION})
    for (int l = 0; l < levels; ++l)
      if (weightMapNeeded(kind, l, levels, settings.iteration, settings.exposureBlendLevels)) {
        ++kinds;
        break;
      }
  return kinds;
}

// resampler: lays aligned frames over the reference (null when no entry
// is aligned).
void analyzeEntry(const FusionSettings& settings, const ExposureTables& tables, ImageEntry& entry,
                  int levels, WorkPixel* canvasPixels, AlignedFrameResampler* resampler,
                  uint16_t* map) {
  const Region& canvas = settings.canvas;
  const int verbosity = settings.diagnostics.verbosity;
  const TiffWriteSettings files = settings.tiffWrite();
  const WeightMapSettings maps = settings.weightMaps(tables);
  readOntoCanvas(settings, entry, canvasPixels);
  if (entry.alignment) resampler->resample(canvasPixels, canvas, *entry.alignment);
  if (settings.colorspace == 1) {
    consolePrintf(".");
    rgbToYcc(canvasPixels, canvas.width, canvas.height, verbosity);
  }

  entry.stored = levelsInMemoryAllowed(settings)
                     ? storePyramidIfRoom(canvas.width, canvas.height, levels,
                                          keptMapKinds(settings, levels), *settings.levelMemory)
                     : nullptr;
  StoredPyramid* const kept = entry.stored.get();
  if (kept == nullptr) registerLevelFiles(entry.name, levels, settings.diagnostics.debugFiles);
  const int estimateAt = estimateLevel(canvas.width, canvas.height, levels);
  const int ghostSampleAt =
      settings.deghost.enabled() ? ghostSampleLevel(canvas.width, canvas.height, levels) : -1;
  PyramidLevelHooks hooks;
  hooks.onGaussian = [&](int l, const WorkPixel* gaussian, int width, int height) {
    consolePrintf(".");
    if (settings.diagnostics.debugFiles)
      writeWorkImage8(makeTempName(entry.name, "g", l), gaussian, width, height, files);
    if (l == estimateAt)
      entry.exposure =
          estimateExposure(gaussian, width, height, tables.linear.data(), settings.colorspace);
    if (settings.focus.enabled && l == 0) {
      if (!settings.diagnostics.debugFiles) registerTempFile(focusFileName(entry.name));
      writeFocusFile(entry.name, gaussian, width, height, levels, settings.colorspace);
    }
    if (l == ghostSampleAt)
      entry.ghostSample = takeGhostSample(gaussian, width, height, settings.colorspace);
    for (int kind : {WEIGHT_EXPOSURE, WEIGHT_SATURATION}) {
      if (!weightMapNeeded(kind, l, levels, settings.iteration, settings.exposureBlendLevels))
        continue;
      makeWeightMap(kind, gaussian, nullptr, width, height, map, maps);
      if (kept != nullptr)
        kept->keepMap(kind, l, map);
      else
        writeWeightMap(weightMapName(entry.name, kind, l), map, width, height, files);
    }
  };
  if (kept != nullptr)
    hooks.keepLevel = [kept](int l, const WorkPixel* laplacian, int, int) {
      kept->keepLaplacian(l, laplacian);
    };
  hooks.onLaplacian = [&](int l, const WorkPixel* laplacian, int width, int height) {
    // Unless listed files must show it, the fusion makes the contrast map
    // from the level.
    if (kept != nullptr ||
        !contrastMapFiles(settings.levelMemory == nullptr, settings.diagnostics.debugFiles))
      return;
    if (!weightMapNeeded(WEIGHT_CONTRAST, l, levels, settings.iteration,
                         settings.exposureBlendLevels))
      return;
    const long begin = clockTicks();
    makeWeightMap(WEIGHT_CONTRAST, nullptr, laplacian, width, height, map, maps);
    writeWeightMap(weightMapName(entry.name, WEIGHT_CONTRAST, l), map, width, height, files);
    printElapsed("create/write weights", begin, clockTicks());
  };
  buildLaplacianPyramid(entry.name, canvasPixels, canvas.width, canvas.height, levels, hooks,
                        settings.pyramid());
  if (verbosity > 0) consolePrintf("(exposure=%.2f)", entry.exposure / 64);
  consolePrintf("\n");
}

// Images are analysed several at a time (each on one core, with buffers
// of its own) when that changes nothing but the speed: no -dm trace or
// TIFF debug log, whose lines would interleave; temporary and cache files
// of its own for every image; and memory to spare: the buffers of every
// extra worker (canvas, weight map, two level-1 spares: about 14 bytes a
// canvas pixel) may take the parallel memory budget in all.
int analysisWorkers(const FusionSettings& settings, const ImageList& list) {
  if (list.count() < 2 || memoryTraceOn() || tiffDebugLogEnabled()) return 1;
  std::set<std::string> names;
  for (const ImageEntry& entry : list.entries) {
    if (!names.insert(laplacianLevelName(entry.name, 0)).second) return 1;
    if (!names.insert(makeCacheName(entry.name, settings.previewScale, 0.0f)).second) return 1;
  }
  const double pixels =
      static_cast<double>(settings.canvas.width) * static_cast<double>(settings.canvas.height);
  const int affordable =
      1 + static_cast<int>(std::min(parallelMemoryBudget() / (14 * pixels + 1), 64.0));
  return std::max(1, std::min({rowRangeThreads(), list.count(), affordable}));
}

}  // namespace

double estimateExposure(const WorkPixel* level, int width, int height, const uint16_t* linear,
                        int colorspace) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const bool ycc = colorspace == 1;
  double sum = 0;
  size_t covered = 0;
  for (size_t i = 0; i < count; ++i) {
    const WorkPixel& p = level[i];
    if (p.a == 0) continue;
    const int v = ycc ? p.g : (30 * p.r + 59 * p.g + 11 * p.b) / 100;
    sum += linear[static_cast<uint16_t>(v)];
    ++covered;
  }
  if (covered == 0) {
    consolePrintf("Warning: Zero exposure in image\n");
    return 0;
  }
  return sum / static_cast<double>(covered);
}

void analyzeImages(const FusionSettings& settings, const ExposureTables& tables, ImageList& list,
                   int levels) {
  if (list.count() == 0) return;
  const Region& canvas = settings.canvas;
  const size_t pixelCount = static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height);
  const int workers = analysisWorkers(settings, list);
  std::vector<WorkPixel*> canvasPixels;
  std::vector<uint16_t*> maps;
  const bool aligned = std::any_of(list.entries.begin(), list.entries.end(),
                                   [](const ImageEntry& e) { return e.alignment.has_value(); });
  std::optional<AlignedFrameResampler> resampler;
  if (aligned) resampler.emplace(pixelCount);
  // One block per worker for its canvas and weight map, in whole 2 MB
  // pages: fresh memory in small pages costs a page fault per 4 KB, which
  // made a worker's first image of a small set two to three times as slow
  // as its second.
  const size_t canvasBytes = pixelCount * sizeof(WorkPixel);
  const size_t mapBytes = pixelCount * sizeof(uint16_t);
  for (int w = 0; w < workers; ++w) {
    auto* block = static_cast<uint8_t*>(trackedAllocWholePages(canvasBytes + mapBytes));
    canvasPixels.push_back(reinterpret_cast<WorkPixel*>(block));
    maps.push_back(reinterpret_cast<uint16_t*>(block + canvasBytes));
  }
  auto analyze = [&](int k, int worker) {
    consolePrintf("[%d/%d] Analyzing %s", k + 1, list.count(), shownTempName(list[k].name).c_str());
    const auto w = static_cast<size_t>(worker);
    analyzeEntry(settings, tables, list[k], levels, canvasPixels[w],
                 resampler ? &*resampler : nullptr, maps[w]);
    // The fusion that follows counts as two more images' work.
    reportProgress(static_cast<double>(k + 1) / (list.count() + 2));
  };
  if (workers == 1) {
    for (int k = 0; k < list.count(); ++k) analyze(k, 0);
  } else {
    // Each image keeps to one core, except a last one that the others
    // leave alone for most of its time (an odd one out): it splits its
    // work over the cores as a single image does.
    const int last = list.count() - 1;
    const bool lastAlone = list.count() % workers != 0;
    runTasksInOrder(list.count(), workers, [&](int k, int worker) {
      std::optional<SingleThreadScope> oneCoreEach;
      if (k != last || !lastAlone) oneCoreEach.emplace();
      analyze(k, worker);
    });
  }
  for (int w = workers - 1; w >= 0; --w) trackedFree(canvasPixels[static_cast<size_t>(w)]);
  // The fusion needs less than the workers took (its levels are kept or
  // in files already).
  returnFreedMemory();
}
