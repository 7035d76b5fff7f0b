// Edge-aware smoothing of a 16-bit map under a guide image: the guided
// filter of He, Sun and Tang (ECCV 2010). Inside every (2r+1) x (2r+1)
// window the output is the linear function of the guide that fits the map
// best, so a step of the map follows the guide's edges instead of
// spreading across them, and a flat guide region gets a smooth map.
//
// The map is filtered in place, streaming: only a few rows of window sums
// (a multiple of radius x width) are held, never a plane. Window sums are
// exact integers, so the result does not depend on how work is split.
#pragma once

#include <cstdint>
#include <functional>

struct GuidedFilterParams {
  int radius = 1;
  // Regularisation on guide and map both scaled to 0..1: a window whose
  // guide varies less than about sqrt(epsilon) is smoothed, a stronger
  // edge is kept.
  double epsilon = 0.001;
  // Windows wrap around the left and right edges (360-degree panoramas).
  bool wrapColumns = false;
};

// Largest guide value (the 14-bit working range).
constexpr int kGuideMax = 16383;

// Fills guide[0..width-1] with row y of the guide (0..kGuideMax), or -1
// where the image has no data: such pixels neither count in any window nor
// have their map value changed.
using GuideRow = std::function<void(int y, int32_t* guide)>;

void guidedFilter(const GuideRow& guideRow, uint16_t* map, int width, int height,
                  const GuidedFilterParams& params);

// Fills row y of the guide (as GuideRow does) and of the map to filter.
using GuideAndMapRow = std::function<void(int y, int32_t* guide, uint16_t* map)>;

// The same filter of a map made row by row as it goes, never held whole:
// each row is made where it is needed (the few rows where bands meet
// twice) and the result written to out (width x height).
void guidedFilter(const GuideAndMapRow& rows, uint16_t* out, int width, int height,
                  const GuidedFilterParams& params);
