// Cleaning of a raw motion mask (one byte a pixel, non-zero where a frame
// disagrees with the reference): speckle and small regions go, holes
// close, the regions grow by a margin and get a soft edge, so that a
// weight multiplied by the mask leaves no seam at its border.
#pragma once

#include <cstdint>

struct MotionMaskCleanup {
  int openRadius = 1;         // opening against speckle
  int closeRadius = 3;        // closing of holes and gaps inside a moved object
  int minArea = 16;           // regions of fewer pixels are dropped
  int growRadius = 2;         // margin added around every region
  float featherSigma = 2.0f;  // Gaussian edge, in pixels
};

// Writes the cleaned mask into soft (width x height): 0 no motion, 65535
// motion, values between at the feathered edges. Runs in the OpenCV
// module (registration_module.h), loaded on first use.
void cleanMotionMask(const uint8_t* raw, int width, int height, const MotionMaskCleanup& cleanup,
                     uint16_t* soft);
