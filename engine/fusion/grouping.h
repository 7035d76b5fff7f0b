// Sorting the images of a run into groups of similar exposure: the walk
// goes from the darkest image to the brightest and compares every image
// with the first image of its run.
#pragma once

#include <vector>

#include "engine/fusion/image_list.h"

// True when both exposures are 0, or larger / smaller - 1 (in single
// precision) is below threshold.
bool similarExposure(double a, double b, float threshold);

// Among the entries of group 0 not yet visited, other than i, the one whose
// exposure minus that of entry i (0 when i is -1) is smallest and not
// negative; ties go to the first in list order. -1 when there is none.
int nextByExposure(const ImageList& list, int i, const std::vector<bool>& visited);

// Sets the group of every entry (1..n, 0 = no group) and returns n.
// Prints "  Similar...assigning group ID %d" when verbosity is set.
int assignGroups(ImageList& list, float threshold, int verbosity);
