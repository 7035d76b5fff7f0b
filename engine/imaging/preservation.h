// Highlight/shadow preservation: pulls the overshoots that pyramid
// blending leaves below 0 and above full scale back toward the working
// range by a shift and a scale.
#pragma once

#include <cstddef>

#include "common/options/option_table.h"
#include "engine/imaging/pixel.h"

// How strongly the overshoots are pulled back, in which colour space
// (0 RGB, 1 YCC) the pixels are, and how much is printed.
struct PreservationSettings {
  float strength = engineDefault<float>(OptionId::PreservationStrength);
  int colorspace = 0;
  int verbosity = 0;
};

// Adjusts count WorkPixels in place. strength 0 changes nothing, 1 maps
// the observed range of channel 0 onto 0..WORK_MAX. Channels are
// examined in the order g, r, b; when channel 0 (g or luma) needs no
// correction no pixel is changed. In RGB the shift and scale of channel 0
// apply to all three channels, so hues stay as they are; in YCC
// (colorspace 1) each channel takes its own. No clamping follows.
// Prints every channel's statistics when verbosity > 0.
void constrainChannels(WorkPixel* pixels, size_t count, const PreservationSettings& settings);
