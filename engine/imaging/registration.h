// Registration of frames to a reference frame: finds, for every frame, the
// transform that lays it over the reference. Works across exposure
// differences (frames are compared after mapping them to the reference's
// brightness distribution) and across focus differences, coarse to fine on
// reduced copies, with sub-pixel refinement at the end.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/imaging/frame_transform.h"

enum class MotionModel {
  similarity,   // shift, rotation and uniform scale
  perspective,  // a full homography
};

struct RegistrationOptions {
  MotionModel model = MotionModel::similarity;
  // The finest copy used for the last refinement has at most this many
  // pixels (full resolution for frames up to this size, halved or
  // quartered copies above). Bounds time and memory on large frames; a
  // halved copy still gives about a hundredth of a pixel.
  int64_t refinePixelLimit = 1'500'000;
  // A frame whose correlation with the reference stays below this after
  // registration, or that covers less than minOverlap of the reference, is
  // not registered. Unrelated content stays near 0.1; the far ends of a
  // focus stack, compared with its middle, reach about 0.4.
  double minCorrelation = 0.3;
  double minOverlap = 0.5;
};

// The reference frame, prepared once (its reduced copies and brightness
// distribution) for registering any number of frames to it. Registering
// is safe from several threads at once.
class FrameRegistrar {
 public:
  FrameRegistrar(const WorkImageView& reference, const RegistrationOptions& options);
  ~FrameRegistrar();
  FrameRegistrar(const FrameRegistrar&) = delete;
  FrameRegistrar& operator=(const FrameRegistrar&) = delete;

  // False when the reference has too little detail to register anything.
  bool usable() const;

  // The transform from reference to frame coordinates; registered = false
  // (and the identity) when the frame cannot be registered: too little
  // overlap or detail, or content that does not match.
  FrameTransform registerFrame(const WorkImageView& frame) const;

 private:
  struct Reference;
  std::unique_ptr<Reference> reference_;
};
