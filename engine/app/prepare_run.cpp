#include "engine/app/prepare_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <limits>

#include "engine/app/canvas_memory.h"
#include "engine/app/frame_identity.h"
#include "engine/app/output_target.h"
#include "engine/app/params.h"
#include "engine/app/repeated_inputs.h"
#include "engine/app/validate.h"
#include "engine/base/console.h"
#include "engine/base/fatal_error.h"
#include "engine/base/result_file.h"
#include "engine/base/run_folder.h"
#include "engine/base/run_temp_files.h"
#include "engine/base/temp_files.h"
#include "engine/fusion/driver.h"
#include "engine/fusion/image_list.h"
#include "engine/imaging/region.h"
#include "engine/io/exposure_adjust.h"
#include "engine/io/image_format.h"
#include "engine/io/raw_input.h"

int maxLevels(int width, int height) {
  int side = std::min(width, height);
  int count = 0;
  while (side > 3) {
    side /= 2;
    ++count;
  }
  return count;
}

Region unionRegion(const std::vector<Region>& regions) {
  if (regions.empty()) return Region{};
  int64_t left = regions[0].x, top = regions[0].y;
  int64_t right = static_cast<int64_t>(regions[0].x) + regions[0].width - 1;
  int64_t bottom = static_cast<int64_t>(regions[0].y) + regions[0].height - 1;
  for (const Region& r : regions) {
    left = std::min<int64_t>(left, r.x);
    top = std::min<int64_t>(top, r.y);
    right = std::max<int64_t>(right, static_cast<int64_t>(r.x) + r.width - 1);
    bottom = std::max<int64_t>(bottom, static_cast<int64_t>(r.y) + r.height - 1);
  }
  const int64_t width = right - left + 1;
  const int64_t height = bottom - top + 1;
  // Position tags far apart would make a canvas no int32 can describe.
  if (width > std::numeric_limits<int32_t>::max() || height > std::numeric_limits<int32_t>::max())
    fatalError("The images are placed too far apart: the output canvas would be too large");
  Region canvas;
  canvas.x = static_cast<int32_t>(left);
  canvas.y = static_cast<int32_t>(top);
  canvas.width = static_cast<int32_t>(width);
  canvas.height = static_cast<int32_t>(height);
  return canvas;
}

float fitScale(int boxWidth, int boxHeight, const Region& region) {
  if (boxWidth == 0 || boxHeight == 0) return 1.0f;
  const float sx = static_cast<float>(boxWidth) / static_cast<float>(region.width);
  const float sy = static_cast<float>(boxHeight) / static_cast<float>(region.height);
  return std::min(sx, sy);
}

namespace {

// The number in the name of a bracketing copy: the shift in tenths of a
// stop, at least one tenth away from 0 so that the brighter and the darker
// copy of a shift below 0.1 stops keep names of their own.
int bracketNameNumber(float stops) {
  const int tenths = static_cast<int>(stops * 10);
  if (tenths != 0) return tenths;
  return stops < 0 ? -1 : 1;
}

// Adds the bracketing copy of input k (1-based) shifted by `stops`.
void addBracketCopy(ImageList& images, const std::string& input, int k, int n, float stops) {
  consolePrintf("[%d/%d] Pre-Processing %s\n", k, n, input.c_str());
  const std::string copy = gParams.previewMode
                               ? makeCacheName(input, gParams.previewScale, stops)
                               : makeTempName(input, "exp", bracketNameNumber(stops));
  consolePrintf("Adjusting exposure by %.2f stops\n", stops);
  if (!gParams.previewMode) registerTempFile(copy);
  const ExposureAdjustSettings shift{gParams.gamma, gParams.preprocess()};
  AdjustExposure(input, copy, stops, gParams.previewMode ? gParams.previewScale : 1.0f, shift);
  if (gParams.previewMode) addImage(images, copy, KIND_PREVIEW_CACHE, SCALE_SCALED);
  else addImage(images, copy, KIND_EXPOSURE_ADJUSTED, SCALE_FULL);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The result must never replace one of the inputs (what: "output", "mask",
// "depth map").
void refuseOutputOverInput(const std::string& output, const std::string& what = "output") {
  for (const std::string& input : gParams.inputNames)
    if (sameFile(output, input))
      fatalError("The " + what + " file " + output + " is one of the input files");
}

// A side file (the ghost mask, the depth map) goes beside the result and
// replaces neither an input nor the result itself.
void checkSideFileTarget(const std::string& path, const std::string& what) {
  if (path.empty()) return;
  refuseOutputOverInput(path, what);
  if (path == gParams.outputName || sameFile(path, gParams.outputName))
    fatalError("The " + what + " file " + path + " is the output file");
  checkOutputTarget(path);
}

// A name that is not a regular file (a folder, a device) cannot be an
// input; the format probes would otherwise read it or fail obscurely.
void requireRegularFile(const std::string& input) {
  struct stat info {};
  if (stat(input.c_str(), &info) != 0) fatalError("Cannot open input file " + input);
  if (!S_ISREG(info.st_mode)) fatalError("Input " + input + " is not a file");
  const int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fatalError("Cannot read input file " + input + ": " + std::strerror(errno));
  close(fd);
}

void fixLevelCount() {
  const int m = maxLevels(gParams.canvas.width, gParams.canvas.height);
  int levels = gParams.levels;
  if (levels <= 0 && gParams.haloFree) {
    // The halo-free blend counts down to a top level of a pixel or two:
    // its coarsest levels then blend the frames almost globally, so no
    // dark frame's low frequencies gather around a bright light. That is
    // the most levels there are: a shift up changes nothing.
    levels = m + 1 + std::min(gParams.levelsOffset, 0);
  } else {
    if (levels <= 0) levels = std::max(m, 1);
    levels += gParams.levelsOffset;
  }
  if (levels > m + 1) {
    consolePrintf("Cannot use %d levels...using %d levels instead\n", levels, m + 1);
    levels = m + 1;
  } else if (levels <= 0) {
    consolePrintf("Cannot use %d levels...using %d levels instead\n", levels, 1);
    levels = 1;
  }
  gParams.levels = levels;
  gParams.exposureBlendLevels = std::min(gParams.exposureBlendLevels, levels - 1);
  gParams.noise.colorLevels = std::min(gParams.noise.colorLevels, levels);
  gParams.noise.lumaLevels = std::min(gParams.noise.lumaLevels, levels);
}

}  // namespace

ImageList prepareRun() {
  if (!gParams.infoFile.empty()) {
    printRawInfo(gParams.infoFile, gParams.raw);
    std::exit(0);
  }
  // The scan has already switched noise reduction to the end of the run
  // when a -n option came without -nf or -nb.
  gParams.inputNames = withoutRepeatedFiles(gParams.inputNames);
  const std::vector<std::string>& inputs = gParams.inputNames;
  if (inputs.empty()) fatalError("Not enough images specified for fusion");
  normalizeWeights();
  // Made now, so that folders of killed runs go before this one starts.
  getRunDir();
  setRunInputs(inputs);
  // The result's place is checked before anything is read or written; an
  // automatic name is made later, in the current folder.
  if (gParams.outputName.empty()) checkOutputFolder(".", "the result");
  else checkOutputTarget(gParams.outputName);

  std::vector<Region> regions;
  int largestBits = 0;
  for (const std::string& input : inputs) {
    requireRegularFile(input);
    Region region;
    int layout = 0, bits = 0;
    getImageInfo(input, region, layout, bits, gParams.raw);
    if (region.width <= 0 || region.height <= 0) fatalError("Input " + input + " has no pixels");
    regions.push_back(region);
    largestBits = std::max(largestBits, bits);
  }
  // Frames that had to be turned or converted are read from their copies,
  // whose sides and placement may differ.
  RunIdentity identity = prepareRunIdentity(inputs, gParams.copyMetadata, gParams.optionText);
  gParams.identity = identity.result;
  const std::vector<std::string>& readNames = identity.readNames;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (readNames[i] == inputs[i]) continue;
    int layout = 0, bits = 0;
    getImageInfo(readNames[i], regions[i], layout, bits, gParams.raw);
  }
  Region canvas = unionRegion(regions);
  const Region fullCanvas = canvas;

  // A --gScale factor counts when no --gConstrain box says otherwise.
  const bool useGivenFactor = gParams.previewBoxWidth == 0 && gParams.previewBoxHeight == 0 &&
                              gParams.previewScale > 0.0f && gParams.previewScale < 1.0f;
  float scale = useGivenFactor ? gParams.previewScale
                               : fitScale(gParams.previewBoxWidth, gParams.previewBoxHeight, canvas);
  if (!(scale <= 1.0f)) scale = 1.0f;
  if (!(scale > 0.0f)) fatalError("Invalid preview size");
  gParams.previewScale = scale;
  if (scale < 1.0f) {
    regionScale(canvas, scale);
    if (canvas.width <= 0 || canvas.height <= 0) fatalError("Preview size too small for the images");
  }
  checkCanvasFits(canvas, regions, inputs, usableMemoryBytes());
  // One that fits is still refused when the inputs are spread absurdly far.
  if (!gParams.allowLargeCanvas) checkCanvasSpread(fullCanvas, regions, inputs);
  gParams.canvas = canvas;

  validateBracketing();
  const int n = static_cast<int>(inputs.size());
  const int perInput = 1 + (gParams.bracketPlus != 0) + (gParams.bracketMinus != 0);
  ImageList images = createImageList(n * perInput);
  for (int k = 1; k <= n; ++k) {
    const std::string& input = readNames[static_cast<size_t>(k - 1)];
    if (gParams.bracketMinus != 0) addBracketCopy(images, input, k, n, gParams.bracketMinus);
    addImage(images, input, KIND_INPUT, SCALE_FULL);
    if (gParams.bracketPlus != 0) addBracketCopy(images, input, k, n, gParams.bracketPlus);
    // The bracketing copies show what their input shows: alignment moves
    // them with it.
    for (int e = images.count() - 1; e >= 0 && images[e].shot < 0; --e) images[e].shot = k - 1;
  }
  if (gParams.diagnostics.verbosity > 0) {
    consolePrintf("Input file list:\n");
    printImageList(images, gParams.diagnostics.verbosity);
    consolePrintf("\n\n");
  }

  // An automatic name is made from the inputs' own names, not their copies'.
  if (gParams.outputName.empty())
    gParams.outputName = makeOutputName(
        gParams.bracketMinus != 0 ? images[0].name : inputs.front(),
        gParams.bracketPlus != 0 ? images[images.count() - 1].name : inputs.back());
  refuseOutputOverInput(gParams.outputName);
  checkOutputTarget(gParams.outputName);
  if (gParams.deghost.level != DEGHOST_OFF) checkSideFileTarget(gParams.deghost.maskPath, "mask");
  if (gParams.focus.enabled) {
    checkSideFileTarget(gParams.focus.depthMapPath, "depth map");
    if (!gParams.focus.depthMapPath.empty() &&
        gParams.focus.depthMapPath == gParams.deghost.maskPath)
      fatalError("The depth map file " + gParams.focus.depthMapPath + " is the mask file");
  }
  // Results in the making that killed runs left beside it.
  removeLeftoverResultFiles(outputFolder(resultTarget(gParams.outputName)));

  if (gParams.outputBits < 8) gParams.outputBits = largestBits;
  if (gParams.previewMode) gParams.outputBits = 8;
  fixLevelCount();
  return images;
}
