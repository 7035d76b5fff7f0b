// The ghost mask of a preview. With ghost removal on, the engine writes
// where it found moving objects (an 8-bit greyscale TIFF, white = taken
// from one frame) beside the preview picture; the "Show ghost mask" check
// box then tints those areas of the picture. This is the box's logic:
// which file, when the box can be used and why not, and the tint.
#pragma once

#include <optional>
#include <string>

#include "frontend/metadata/grey_tiff.h"
#include "frontend/options_dialog/mask_tint.h"

class OrvaneConfig;

// ".../Orvane Pro_preview_01.jpg" -> ".../Orvane Pro_preview_01_mask.tif".
std::string ghostMaskFileName(const std::string& previewFile);

// Whether the engine command of config removes ghosts (the builder sends
// --deghost only where the engine can use it).
bool removesGhosts(const OrvaneConfig& config);

enum class GhostMaskState {
  NoPicture,        // no preview is shown
  GhostRemovalOff,  // the preview shown was made without ghost removal
  NotAnExposureBlend,  // chosen, but its fusion has no exposures to choose from
  NoMask,           // no readable mask of the picture's size beside it
  Ready,
};

class GhostMaskOverlay {
 public:
  // The preview picture that made (its imageName) is shown: its mask is
  // read from beside it when made removes ghosts.
  void pictureShown(const OrvaneConfig& made);
  void pictureCleared();

  // The user's check mark; kept while the box cannot be used, so the next
  // preview with a mask shows it again.
  void setWanted(bool on) { wanted_ = on; }
  bool wanted() const { return wanted_; }

  GhostMaskState state() const { return state_; }
  bool enabled() const { return state_ == GhostMaskState::Ready; }
  // The box shows a check mark when it is wanted and can be used.
  bool checked() const { return wanted_ && enabled(); }
  // The box's tool tip: what it does, or why it cannot be used.
  std::string toolTip() const { return toolTipFor(state_); }
  static std::string toolTipFor(GhostMaskState state);
  // The mask file of the picture shown (empty while none is shown).
  const std::string& maskFile() const { return maskFile_; }

  // Tints the decoded picture where the mask marks it, when the box is
  // checked; false (the picture untouched) otherwise.
  bool tint(RgbPixels picture) const;

 private:
  GhostMaskState state_ = GhostMaskState::NoPicture;
  bool wanted_ = false;
  std::string maskFile_;
  std::optional<GreyImage> mask_;
};
