// Soft shoulders at both ends of the working range for a blended image.
//
// A blend whose coarsest levels mix the frames almost globally keeps every
// frame's local contrast; around a bright light or a window a dark frame's
// detail then lands on a brighter base and overshoots the range a little,
// where a plain clamp burns it out flat. The shoulders bend the last few
// per cent of the range so that such small overshoots keep their
// gradation (slope 1 where a shoulder starts, so nothing jumps); values
// further out are still clamped, values inside the range keep their
// place.
#pragma once

#include <cstddef>

#include "engine/imaging/pixel.h"

struct RangeShoulderSettings {
  // 1: the image is Y Cb Cr with luma in g; only luma is bent.
  int colorspace = 0;
  // Width of each shoulder inside the range (working values): values from
  // WORK_MAX - width to WORK_MAX + width end in WORK_MAX - width ..
  // WORK_MAX, and the same at 0.
  int width = WORK_MAX / 32;
  // A dark picture whose deep shadows fill much of it would have all that
  // shadow detail flattened by the bottom shoulder: while more than this
  // share of the covered pixels lies inside it, the bottom shoulder is
  // halved, down to narrowestBottom. The top keeps its width, which bright
  // skies need so as not to burn out.
  double bottomShareLimit = 0.10;
  int narrowestBottom = WORK_MAX / 128;
};

// Bends the covered pixels (alpha != 0) of image in place: in RGB the top
// shoulder scales a pixel's three components by its largest one's factor
// and the bottom one lifts all three by its smallest one's lift, so that
// hues stay. The result still needs clamping for larger overshoots. The
// same bytes for any thread count.
void bendRangeShoulders(WorkPixel* image, size_t count, const RangeShoulderSettings& settings);
