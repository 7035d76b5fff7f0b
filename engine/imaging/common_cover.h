// The area of the canvas that every aligned frame covers, for cropping the
// result of an aligned fusion.
#pragma once

#include <vector>

#include "engine/imaging/frame_transform.h"

struct CoveringFrame {
  FrameTransform transform;  // reference to frame coordinates
  int width = 0;
  int height = 0;
  // Where the frame's pixels start in frame coordinates: a frame smaller
  // than the canvas covers [x, x + width - 1] x [y, y + height - 1].
  int x = 0;
  int y = 0;
};

// The largest axis-parallel rectangle of the canvas whose pixels every
// frame covers (the pixels that warpFrame fills from every frame, holes
// inside frames aside). Width and height are 0 when no pixel is covered
// by all of them. Takes time linear in the canvas's width and height and
// quadratic in the smaller of the two only.
Region commonCoverRegion(const std::vector<CoveringFrame>& frames, int canvasWidth,
                         int canvasHeight);
