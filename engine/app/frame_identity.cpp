/*
 * Decides what identity the result takes from its input frames and which file each input is read
 * from. readFrameIdentity collects each input's metadata and a usable colour profile.
 * sourceFrameIndex picks the input whose metadata and profile the result takes. prepareRunIdentity
 * compares every frame's orientation and profile with that choice. A frame that must be turned or
 * converted gets a normalised temporary copy, which is registered for deletion and replaces the
 * input's name in readNames.
 */
#include "engine/app/frame_identity.h"

#include <algorithm>

#include "engine/base/console.h"
#include "engine/base/path_utils.h"
#include "engine/base/run_temp_files.h"
#include "engine/base/temp_files.h"
#include "engine/io/image_format.h"
#include "engine/io/normalised_frame.h"

namespace {

struct FrameIdentity {
  FrameMetadata metadata;
  IccProfile profile;  // empty: untagged (or an unusable profile)
};

FrameIdentity readFrameIdentity(const std::string& path) {
  FrameIdentity frame;
  frame.metadata = readFrameMetadata(path);
  if (!frame.metadata.problem.empty())
    consolePrintf("Warning: %smetadata of %s left out: %s\n",
                  frame.metadata.partial ? "part of the " : "", path.c_str(),
                  frame.metadata.problem.c_str());
  // The raw converter turns its output upright and delivers untagged RGB.
  if (isRawName(path)) {
    // Raw frames keep an empty profile and upright orientation, so they are never turned or
    // converted.
    frame.metadata.orientation = 1;
    return frame;
  }
  frame.profile = readIccProfile(path);
  if (!frame.profile.empty() && !isUsableRgbProfile(frame.profile)) {
    consolePrintf("Warning: colour profile of %s left out: not a usable RGB profile\n",
                  path.c_str());
    // An unusable profile counts as untagged, so the frame is converted to the source profile
    // whenever that one is not empty.
    frame.profile.clear();
  }
  return frame;
}

bool allOrientationsEqual(const std::vector<FrameIdentity>& frames) {
  return std::all_of(frames.begin(), frames.end(), [&](const FrameIdentity& f) {
    // Compares every frame with the first; this is true for a single frame.
    return f.metadata.orientation == frames.front().metadata.orientation;
  });
}

}  // namespace

size_t sourceFrameIndex(const std::vector<std::string>& inputs) {
  // Index 0 is not valid for empty input, so prepareRunIdentity returns before calling this.
  if (inputs.empty()) return 0;
  std::vector<size_t> order(inputs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return inputs[a] < inputs[b]; });
  // For the inputs c, a, b, the sorted order is [1, 2, 0], and (3-1)/2 = 1 picks index 2 ("b").
  // The stable sort keeps equal names in input order.
  return order[(order.size() - 1) / 2];
}

RunIdentity prepareRunIdentity(const std::vector<std::string>& inputs, bool copyMetadata,
                               const std::string& options) {
  RunIdentity run;
  run.readNames = inputs;
  if (inputs.empty()) return run;
  std::vector<FrameIdentity> frames;
  for (const std::string& input : inputs) frames.push_back(readFrameIdentity(input));
  const size_t source = sourceFrameIndex(inputs);

  ResultIdentity& result = run.result;
  result.copyMetadata = copyMetadata;
  if (copyMetadata) {
    result.metadata = frames[source].metadata.blocks;
    for (const FrameIdentity& frame : frames) result.frameMetadata.push_back(frame.metadata.blocks);
  }
  result.iccProfile = frames[source].profile;
  result.record.software = std::string("Orvane ") + ORVANE_VERSION;
  for (const std::string& input : inputs) result.record.sourceNames.push_back(baseName(input));
  result.record.sourceFrame = baseName(inputs[source]);
  result.record.options = options;

  // Frames are fused as stored when they share an orientation, which the
  // result then carries; otherwise every frame is turned upright first.
  const bool turn = !allOrientationsEqual(frames);
  // Orientations {6, 6} give a result of 6 with no turning; {1, 6} give 1, and only the second
  // frame is turned.
  result.orientation = turn ? 1 : frames.front().metadata.orientation;
  if (turn) consolePrintf("The frames differ in orientation: turning every frame upright\n");

  for (size_t i = 0; i < inputs.size(); ++i) {
    FrameNormalisation change;
    change.orientation = turn ? frames[i].metadata.orientation : 1;
    change.convert = frames[i].profile != result.iccProfile && !isRawName(inputs[i]);
    change.from = frames[i].profile;
    change.to = result.iccProfile;
    // A frame that already matches is read from its own file.
    if (change.orientation == 1 && !change.convert) continue;
    if (change.convert)
      consolePrintf("Converting the colours of %s to the colour profile of %s\n",
                    inputs[i].c_str(), inputs[source].c_str());
    // The copy is registered at once, so the run's clean-up removes it whatever happens later.
    const std::string copy = makeTempName(inputs[i], "matched", 0);
    registerTempFile(copy);
    if (!writeNormalisedCopy(inputs[i], copy, change))
      consolePrintf("Warning: colours of %s could not be converted\n", inputs[i].c_str());
    run.readNames[i] = copy;
  }
  return run;
}
