// Names of the pyramid combination modes, as the console shows them.
#pragma once

// How the Laplacian levels of the images are combined.
enum CombineMode : int {
  COMBINE_AVERAGE = 0,
  COMBINE_MAXIMUM = 1,
  COMBINE_HYBRID = 2,
};

// "Average", "Maximum", "Hybrid", or "Unknown" for any other number.
const char* combineModeName(int mode);
