// The alignment step of a run (--align): every input is registered to the
// reference frame, the middle input, before the analysis; the analysis
// then resamples each moved frame onto the canvas.
#pragma once

#include <optional>

#include "engine/fusion/fusion_settings.h"
#include "engine/fusion/image_list.h"
#include "engine/imaging/pixel.h"

// Registers the inputs of the list (entries grouped by their shot; the
// bracketing copies of an input take its transform) to the middle input
// and stores each registered frame's transform in its entries. Prints
// "Aligning <name>..." per input in input order (with -v the transform
// found) and a warning for a frame that cannot be registered, which is
// then used as shot. Nothing happens unless settings.align.enabled or
// with fewer than two inputs.
// Returns the canvas rectangle (0,0 = the canvas's corner) that every
// frame covers when settings.align.cropToCommonArea asks for it.
std::optional<Region> alignImages(const FusionSettings& settings, ImageList& list);

// Moves the rows of a crop rectangle of a width-wide image to the start of
// the buffer, packed (crop.width pixels a row).
void packCrop(WorkPixel* pixels, int width, const Region& crop);
