// The reduced copy of a frame that motion detection compares: one
// Gaussian level of the frame's pyramid, as RGB, kept for every analysed
// image while ghost removal is on.
#pragma once

#include <memory>
#include <vector>

#include "engine/imaging/pixel.h"

struct GhostSample {
  int width = 0;
  int height = 0;
  std::vector<WorkPixel> pixels;  // RGB and coverage
};

// Sides of the largest copy compared: big enough for people in a crowd,
// small enough that all frames' copies stay a few megabytes.
constexpr int GHOST_SAMPLE_SIDE = 1024;

// The pyramid level the copies are taken from: the first whose longer
// side is at most GHOST_SAMPLE_SIDE, or the top level.
int ghostSampleLevel(int canvasWidth, int canvasHeight, int levels);

// A copy of a Gaussian level (colorspace 1: YCC, converted back to RGB).
std::shared_ptr<const GhostSample> takeGhostSample(const WorkPixel* gaussian, int width,
                                                   int height, int colorspace);
