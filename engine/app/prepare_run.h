// Run preparation: finishes the parameters after the option scan (input
// probing, canvas, preview scale, bracketing copies, result name, output
// depth, level count).
#pragma once

#include <vector>

#include "engine/fusion/image_list.h"
#include "engine/imaging/pixel.h"

// Returns the run's image list: every input, with its bracketing copies.
ImageList prepareRun();

// How often the smaller side can be halved (integer halving) while it is
// greater than 3.
int maxLevels(int width, int height);
// Bounding union of the regions.
Region unionRegion(const std::vector<Region>& regions);
// Factor that fits the region into the box: 1.0 when the box has a zero side.
float fitScale(int boxWidth, int boxHeight, const Region& region);
