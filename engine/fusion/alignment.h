// The alignment step of a run (--align): every input is registered to the
// reference frame, the middle input, before the analysis; the analysis
// then resamples each moved frame onto the canvas.
#pragma once

#include <cstddef>
#include <mutex>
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

// Lays aligned frames over the reference during the analysis. One buffer,
// used by the analysis workers in turn: resampling is short next to the
// rest of an image's analysis, and a single buffer keeps an aligned run
// within one frame of the memory of an unaligned one.
class AlignedFrameResampler {
 public:
  explicit AlignedFrameResampler(size_t canvasPixels);
  ~AlignedFrameResampler();
  AlignedFrameResampler(const AlignedFrameResampler&) = delete;
  AlignedFrameResampler& operator=(const AlignedFrameResampler&) = delete;

  // Replaces the frame in pixels (canvas size) by its resampling under t.
  void resample(WorkPixel* pixels, const Region& canvas, const FrameTransform& t);

 private:
  std::mutex lock_;
  WorkPixel* spare_;
};

// Moves the rows of a crop rectangle of a width-wide image to the start of
// the buffer, packed (crop.width pixels a row).
void packCrop(WorkPixel* pixels, int width, const Region& crop);
