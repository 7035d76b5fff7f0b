// Highlight/shadow preservation: pulls the overshoots that pyramid
// blending leaves below 0 and above full scale back toward the working
// range, channel by channel, by a shift and a scale.
#pragma once

#include <cstddef>

#include "engine/image/pixel.h"

// Adjusts count WorkPixels in place. strength 0 changes nothing, 1 maps
// the observed range of each channel onto 0..WORK_MAX. Channels are
// examined in the order g, r, b; when channel 0 (g) needs no correction
// no pixel is changed. No clamping follows. Prints its statistics when
// gParams.verbosity > 0.
void constrainChannels(WorkPixel* pixels, size_t count, float strength);
