/*
 * Tracks, for the preview on show, whether the ghost-mask box can be used and why not.
 * pictureShown derives the mask file name, checks the engine command for --deghost, reads the mask
 * only when the JPEG's dimensions can be read, and stores a GhostMaskState. toolTipFor turns that
 * state into text, and tint applies the stored mask only while the box is checked. pictureCleared
 * returns everything to NoPicture.
 */
#include "frontend/options_dialog/ghost_mask.h"

#include <algorithm>

#include "frontend/metadata/image_probes.h"
#include "frontend/config/orvane_config.h"

std::string ghostMaskFileName(const std::string& previewFile) {
  const size_t slash = previewFile.find_last_of('/');
  const size_t dot = previewFile.find_last_of('.');
  // A dot inside a directory name, as in "a.b/pic", is not an extension, so the suffix goes after
  // the whole path.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return previewFile.substr(0, hasExtension ? dot : previewFile.size()) + "_mask.tif";
}

bool removesGhosts(const OrvaneConfig& config) {
  const std::vector<std::string> args = config.getMiscCommandEx().argv;
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--deghost" || a.rfind("--deghost=", 0) == 0; });
}

void GhostMaskOverlay::pictureShown(const OrvaneConfig& made) {
  const std::string& picture = made.imageName;
  maskFile_ = ghostMaskFileName(picture);
  // Dropped first so the previous preview's mask never carries over into the new state.
  mask_.reset();
  if (!removesGhosts(made)) {
    state_ = made.deghostLevel > 0 ? GhostMaskState::NotAnExposureBlend : GhostMaskState::GhostRemovalOff;
    return;
  }
  int32_t width = 0, height = 0;
  if (jpegDimensions(picture, width, height)) {
    mask_ = readGreyTiff(maskFile_);
    // A mask of another size than the preview is dropped, which leaves the state at NoMask.
    if (mask_ && (mask_->width != width || mask_->height != height)) mask_.reset();
  }
  state_ = mask_ ? GhostMaskState::Ready : GhostMaskState::NoMask;
}

void GhostMaskOverlay::pictureCleared() {
  state_ = GhostMaskState::NoPicture;
  maskFile_.clear();
  mask_.reset();
}

std::string GhostMaskOverlay::toolTipFor(GhostMaskState state) {
  switch (state) {
    case GhostMaskState::NoPicture:
      return "No preview is shown";
    case GhostMaskState::GhostRemovalOff:
      return "This preview was made without ghost removal "
             "(Advanced Options: Remove ghosts (moving objects))";
    case GhostMaskState::NotAnExposureBlend:
      return "Ghost removal works on exposure blends only: this preview is a focus blend";
    case GhostMaskState::NoMask:
      return "No ghost mask was written for this preview";
    case GhostMaskState::Ready:
      break;
  }
  return "Tint in red where moving objects were taken from one image only";
}

bool GhostMaskOverlay::tint(RgbPixels picture) const {
  return checked() && mask_ && tintMasked(picture, *mask_);
}
