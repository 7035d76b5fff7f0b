// Fusion of one image list: combination of every pyramid level, collapse
// from the top level down, finishing steps and the written result.
#include "engine/fusion/blend.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/base/run_folder.h"
#include "engine/base/console.h"
#include "engine/base/machine_lines.h"
#include "engine/base/parallel_rows.h"
#include "engine/base/temp_files.h"
#include "engine/base/tracked_alloc.h"
#include "engine/fusion/alignment.h"
#include "engine/fusion/noise_reduction.h"
#include "engine/imaging/levels.h"
#include "engine/imaging/pixel_convert.h"
#include "engine/imaging/preservation.h"
#include "engine/imaging/pyramid_filters.h"
#include "engine/imaging/range_shoulders.h"
#include "engine/imaging/ycc.h"
#include "engine/io/image_format.h"
#include "engine/io/tiff_io.h"

namespace {

size_t pixelCount(const LevelDims& d) {
  return static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
}

// Keeps R (the combined level) as a raw signed dump and P (the collapsed
// coarser result) as an 8-bit image before they are summed.
void writeLevelInputs(const WorkPixel* coarser, const LevelDims& coarserDims,
                      const WorkPixel* combined, const LevelDims& dims, int level,
                      const TiffWriteSettings& files) {
  writeWorkImage8(makeTempName("result_before_exp", "t", level), coarser, coarserDims.width,
                  coarserDims.height, files);
  writeRawImage(makeTempName("avg_lapl", "l", level), combined, dims.width, dims.height,
                static_cast<int>(sizeof(WorkPixel)), files);
}

}  // namespace

int fuseImages(const FusionSettings& settings, const ImageList& list, int levels, float contrastWeight, float exposureWeight,
               float saturationWeight, int combineMode, const std::string& outputPath,
               bool applyLevels, bool temporaryResult, const std::string& shownName,
               const Region* crop, const GhostWeights* ghosts, const FocusWeights* focus) {
  int width = settings.canvas.width;
  int height = settings.canvas.height;
  const int verbosity = settings.diagnostics.verbosity;
  const bool debugFiles = settings.diagnostics.debugFiles;
  TiffWriteSettings files = settings.tiffWrite();
  const PreservationSettings preservation = settings.preservation();
  size_t canvasPixels = static_cast<size_t>(width) * static_cast<size_t>(height);

  reportProgress(static_cast<double>(list.count() + 1) / (list.count() + 2));
  consolePrintf("Fusing %d images:\n", list.count());
  printImageList(list, 1);
  consolePrintf("Collapsing");

  // R holds the level being built (combineLevel fills all of it), P the
  // collapsed next coarser level.
  auto* result = static_cast<WorkPixel*>(trackedAlloc(canvasPixels * sizeof(WorkPixel)));
  auto* coarser = static_cast<WorkPixel*>(
      trackedCalloc(pixelCount(levelSize(width, height, 1)) * sizeof(WorkPixel)));

  // Moving content replaced by the reference's in each frame's tones.
  std::optional<GhostFill> fill;
  if (ghosts != nullptr && ghosts->fills()) fill.emplace(*ghosts, width, height);

  for (int l = levels - 1; l >= 0; --l) {
    consolePrintf(".");
    if (fill) fill->beginLevel(l);
    const LevelDims dims = levelSize(width, height, l);
    float wc = contrastWeight, we = exposureWeight, ws = saturationWeight;
    int mode = combineMode;
    if (combineMode != COMBINE_AVERAGE && levels - l <= settings.exposureBlendLevels) {
      if (verbosity > 0) consolePrintf("Exposure blending level: %d", l);
      wc = 0.0f;
      we = 1.0f;
      ws = 0.0f;
      mode = COMBINE_AVERAGE;
    }
    combineLevel(settings, list, l, wc, we, ws, mode, result, ghosts, fill ? &*fill : nullptr,
                 focus);
    if (debugFiles)
      writeLevelInputs(coarser, levelSize(width, height, l + 1), result, dims, l, files);
    if (l < levels - 1)
      expandLevel(coarser, dims.width, dims.height, result, PIXELS_ADD, settings.wrap360);
    if (mode == COMBINE_MAXIMUM) constrainChannels(result, pixelCount(dims), preservation);
    // The halo-free blend's collapsed coarser levels are kept in range: they
    // are the low-pass of the result, and a base beyond the range around a
    // light would put every finer level's detail beyond it too.
    if (settings.haloFree && mode != COMBINE_MAXIMUM && l > 0)
      clampWorkImage(result, pixelCount(dims));
    if (l > 0) std::memcpy(coarser, result, pixelCount(dims) * sizeof(WorkPixel));
    if (debugFiles)
      writeWorkImage8(makeTempName("result", "t", l), result, dims.width, dims.height, files);
  }
  consolePrintf("\nFinalizing...\n");

  const NoiseSettings& noise = settings.noise;
  if (noise.atEnd && (noise.lumaThreshold > 0.0f || noise.colorThreshold > 0.0f))
    reduceNoise(result, width, height, noise.lumaThreshold, noise.colorThreshold, noise,
                settings.pyramid(), settings.colorspace, verbosity);
  if (combineMode == COMBINE_MAXIMUM) constrainChannels(result, canvasPixels, preservation);
  // What the halo-free blend's finest levels still overshoot around lights
  // and windows is bent into the range instead of clipped flat.
  else if (settings.haloFree)
    bendRangeShoulders(result, canvasPixels, {settings.colorspace});
  forRowRanges(height, static_cast<size_t>(width), [&](int begin, int end) {
    clampWorkImage(result + static_cast<size_t>(begin) * width,
                   static_cast<size_t>(end - begin) * width);
  });
  if (settings.colorspace == 1) {
    consolePrintf(".");
    yccToRgb(result, width, height, verbosity);
  }
  if (crop) {
    packCrop(result, width, *crop);
    width = crop->width;
    height = crop->height;
    canvasPixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    files.canvas = {settings.canvas.x + crop->x, settings.canvas.y + crop->y, width, height};
  }
  if (applyLevels)
    levelsAdjust(result, LAYOUT_WORK, WORK_MAX, width, height, settings.levelsSettings);

  consolePrintf("Writing %s\n", (shownName.empty() ? shownTempName(outputPath) : shownName).c_str());
  // A JPEG result is made from an 8-bit TIFF, also for the group images.
  if (settings.outputBits == 16 && !hasJpegExtension(settings.outputName)) {
    markAlphaFull(result, result, canvasPixels);
    writeWorkImage16(outputPath, result, width, height, files, temporaryResult);
  } else {
    writeWorkImage8(outputPath, result, width, height, files, temporaryResult);
  }

  trackedFree(result);
  trackedFree(coarser);
  return 0;
}
