// Resampling of a frame onto the reference's canvas under a transform.
#pragma once

#include "engine/imaging/frame_transform.h"

enum class WarpFilter {
  bilinear,
  bicubic,  // sharper; colour values are limited to the working range
  lanczos,  // sharpest (8 x 8 taps): fine detail survives resampling best
};

// Fills the canvas (canvasWidth x canvasHeight working pixels, reference
// coordinates) with the frame resampled under t. A canvas pixel whose
// centre maps outside the frame, or next to an uncovered frame pixel, gets
// alpha 0 and colour 0; every other pixel is covered (ALPHA_OPAQUE).
// The canvas must not overlap the frame.
void warpFrame(const WorkImageView& frame, const FrameTransform& t, WorkPixel* canvas,
               int canvasWidth, int canvasHeight, WarpFilter filter = WarpFilter::bicubic);
