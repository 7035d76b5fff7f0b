// The area of the canvas that every aligned frame covers, for cropping the
// result of an aligned fusion.
#pragma once

#include <vector>

#include "engine/imaging/frame_transform.h"

struct CoveringFrame {
  FrameTransform transform;  // reference to frame coordinates
  int width = 0;
  int height = 0;
};

// The largest axis-parallel rectangle of the canvas whose pixels every
// frame covers (the pixels that warpFrame fills from every frame, holes
// inside frames aside). Width and height are 0 when no pixel is covered
// by all of them.
Region commonCoverRegion(const std::vector<CoveringFrame>& frames, int canvasWidth,
                         int canvasHeight);
