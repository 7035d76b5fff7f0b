// The fusion iterations: grouping by exposure, one focus blend per group,
// the final exposure blend, JPEG conversion and removal of temporary copies.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/console.h"
#include "engine/base/file_utils.h"
#include "engine/base/machine_lines.h"
#include "engine/base/owner_lock.h"
#include "engine/base/result_file.h"
#include "engine/base/run_folder.h"
#include "engine/base/run_temp_files.h"
#include "engine/base/temp_file_deleter.h"
#include "engine/base/temp_files.h"
#include "engine/fusion/blend.h"
#include "engine/fusion/driver.h"
#include "engine/fusion/focus_weights.h"
#include "engine/fusion/ghost_weights.h"
#include "engine/fusion/grouping.h"
#include "engine/fusion/laplacian_pyramid.h"
#include "engine/fusion/weight_curve.h"
#include "engine/fusion/weight_maps.h"
#include "engine/io/image_format.h"
#include "engine/io/jpeg_io.h"
#include "engine/io/result_metadata.h"
#include "engine/io/result_mark.h"

void deleteLevelFiles(const ImageList& list, int levels) {
  std::vector<std::string> paths;
  for (const ImageEntry& entry : list.entries) {
    if (fileExists(focusFileName(entry.name))) paths.push_back(focusFileName(entry.name));
    if (entry.stored != nullptr) {
      // Kept in memory: no files, the memory goes back for every copy.
      entry.stored->release();
      continue;
    }
    for (int l = 0; l < levels; ++l) {
      paths.push_back(laplacianLevelName(entry.name, l));
      for (int kind : {WEIGHT_EXPOSURE, WEIGHT_CONTRAST, WEIGHT_SATURATION})
        paths.push_back(weightMapName(entry.name, kind, l));
    }
  }
  deleteTempFilesLater(std::move(paths));
}

void removeFilesOfKind(const ImageList& list, int kind) {
  for (const ImageEntry& entry : list.entries) {
    if (entry.kind != kind) continue;
    if (std::remove(entry.name.c_str()) != 0) consolePrintf("Cannot remove %s\n", entry.name.c_str());
    releaseTempFile(entry.name);
  }
}

namespace {

// A focus blend of list: with the focus stack on, every image's weights at
// every level come from the decision map (a weighted average; the depth
// map is written when withDepthMap), else the iteration's own weights.
void fuseFocusBlend(const FusionSettings& p, const ImageList& list, const IterationSettings& it,
                    const std::string& outputPath, bool applyLevels, bool temporaryResult,
                    const std::string& shownName, const Region* crop, bool withDepthMap) {
  if (!p.focus.enabled) {
    fuseImages(p, list, p.levels, it.contrastWeight, it.exposureWeight, it.saturationWeight,
               it.combineMode, outputPath, applyLevels, temporaryResult, shownName, crop);
    return;
  }
  consolePrintf("Focus stacking %d images\n", list.count());
  const FocusWeights focus(list, p.canvas.width, p.canvas.height, p.levels, p.wrap360);
  if (withDepthMap && !p.focus.depthMapPath.empty()) {
    const std::string target = resultTarget(p.focus.depthMapPath);
    const std::string staging = beginResultFile(target);
    consolePrintf("Writing %s\n", p.focus.depthMapPath.c_str());
    focus.writeDepthMap(staging, crop, p.tiffWrite());
    finishResultFile(staging, target);
  }
  fuseImages(p, list, p.levels, 0.0f, 0.0f, 0.0f, COMBINE_AVERAGE, outputPath, applyLevels,
             temporaryResult, shownName, crop, nullptr, &focus);
}

// Iteration 1: one focus blend per group. Returns the groups' images in P.
void fuseGroups(const FusionSettings& p, ImageList& all, int groups, int ungrouped,
                ImageList& groupImages, const Region* resultCrop) {
  const IterationSettings& it = p.iteration[0];
  for (int g = 1; g <= groups; ++g) {
    ImageList members = createImageList(countGroup(all, g));
    for (int k = 0; k < all.count(); ++k)
      if (all[k].group == g) copyImage(members, all, k);
    const std::string name = makeTempName("fcsblend", "t", g);
    const bool kept = p.diagnostics.debugFiles || p.keepFocusBlended;
    if (!kept) registerTempFile(name);
    const bool isResult = ungrouped == 0 && groups == 1;  // renamed to the output
    const bool levelsNow = isResult && p.levelsSettings.enabled != 0;
    fuseFocusBlend(p, members, it, name, levelsNow, !kept && !isResult, "",
                   isResult ? resultCrop : nullptr, g == 1);
    if (!p.diagnostics.debugFiles) deleteLevelFiles(members, p.levels);
    freeImageList(members);
    addImage(groupImages, name, KIND_FOCUS_BLENDED, p.previewMode ? SCALE_SCALED : SCALE_FULL);
  }
}

// The result keeps the photograph's identity; a failure to write it costs
// the metadata, not the result.
void writeIdentity(const std::string& path, const ResultIdentity& identity) {
  const std::string problem = writeResultIdentity(path, identity);
  if (!problem.empty()) consolePrintf("Warning: metadata not written to the result: %s\n", problem.c_str());
}

// Ghost removal for the final exposure blend of list: the consistency
// weights, and the mask file when asked for.
std::optional<GhostWeights> prepareGhostRemoval(const FusionSettings& p, const ImageList& list,
                                                const Region* resultCrop) {
  if (!p.deghost.enabled()) return std::nullopt;
  std::optional<GhostWeights> ghosts;
  const ExposureTables curve{{}, computeWeightCurve(p.curve)};  // the run's weight curve
  ghosts.emplace(p.deghost, list, p.canvas.width, p.canvas.height, p.levels, p.weightMaps(curve));
  int moving = 0;
  for (int i = 0; i < list.count(); ++i) moving += ghosts->moves(i) ? 1 : 0;
  consolePrintf("Removing ghosts: reference %s, moving content in %d of %d images\n",
                shownTempName(list[ghosts->reference()].name).c_str(), moving, list.count() - 1);
  if (!p.deghost.maskPath.empty()) {
    const std::string target = resultTarget(p.deghost.maskPath);
    const std::string staging = beginResultFile(target);
    consolePrintf("Writing %s\n", p.deghost.maskPath.c_str());
    ghosts->writeMask(staging, resultCrop, p.tiffWrite());
    finishResultFile(staging, target);
  }
  return ghosts;
}

}  // namespace

void runIterations(const FusionSettings& p, const ExposureTables& tables, ImageList& all,
                   const Region* resultCrop, const ResultIdentity* identity) {
  ImageList finalList = createImageList(all.capacity);
  int groups = 0;
  int ungrouped = all.count();
  if (p.iterations > 1) {
    groups = assignGroups(all, p.exposureThreshold, p.diagnostics.verbosity);
    ungrouped = countGroup(all, 0);
    if (groups == 0) {
      consolePrintf("Iteration 1: No similar exposures found\n");
    } else {
      consolePrintf("Iteration 1: %d images remain to be fused in %d groups\n", all.count(), groups);
      if (p.diagnostics.verbosity > 0) printImageList(all, p.diagnostics.verbosity);
      fuseGroups(p, all, groups, ungrouped, finalList, resultCrop);
    }
  }

  // Ghost removal's reference frame, when it is one of the inputs, gives
  // the result its metadata; otherwise the frame chosen at preparation.
  int referenceInput = -1;
  // The result takes its name only when it is complete.
  const std::string target = resultTarget(p.outputName);
  const std::string staging = beginResultFile(target);
  if (p.iterations > 1 && ungrouped == 0 && groups == 1) {
    consolePrintf("Iteration 2: No images remain to be fused\n");
    if (p.deghost.enabled()) consolePrintf("--deghost works on exposure blends only...ignoring\n");
    holdAsPartFile(finalList[0].name, staging);  // stays locked as the result in the making
    renameOver(finalList[0].name, staging);
    releaseTempFile(finalList[0].name);
  } else {
    analyzeImages(p, tables, finalList, p.levels);
    for (int k = 0; k < all.count(); ++k)
      if (all[k].group == 0) copyImage(finalList, all, k);
    consolePrintf("Iteration 2: %d images remain to be fused\n", finalList.count());
    const std::optional<GhostWeights> ghosts = prepareGhostRemoval(p, finalList, resultCrop);
    if (ghosts) referenceInput = finalList[ghosts->reference()].shot;
    const IterationSettings& it = p.iteration[1];
    // A single pass is the focus blend itself.
    if (p.iterations == 1 && p.focus.enabled)
      fuseFocusBlend(p, finalList, it, staging, p.levelsSettings.enabled != 0, false,
                     p.outputName, resultCrop, true);
    else
      fuseImages(p, finalList, p.levels, it.contrastWeight, it.exposureWeight,
                 it.saturationWeight, it.combineMode, staging, p.levelsSettings.enabled != 0,
                 false, p.outputName, resultCrop, ghosts ? &*ghosts : nullptr);
    if (!p.diagnostics.debugFiles) {
      deleteLevelFiles(finalList, p.levels);
      if (!p.keepFocusBlended) removeFilesOfKind(finalList, KIND_FOCUS_BLENDED);
    }
  }

  if (p.previewMode || hasJpegExtension(p.outputName)) convertTiffToJpeg(staging, staging, p.jpeg());
  else markTiffResult(staging);
  if (identity != nullptr) writeIdentity(staging, identityFromFrame(*identity, referenceInput));
  finishResultFile(staging, target);
  reportOutput(p.outputName);
  removeFilesOfKind(all, KIND_EXPOSURE_ADJUSTED);
  removeFilesOfKind(all, KIND_CONVERTED_FROM_RAW);
  waitForTempFileDeletions();
  freeImageList(finalList);
}
