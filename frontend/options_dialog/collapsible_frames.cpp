/*
 * Lays out the options dialog's right column. The heights come from each frame's collapsed flag,
 * and the tops stack the heights with the spacing. arrangeCollapsibleFrames expands the frames the
 * preset uses, then collapses each one that would end too low, working from the bottom frame
 * upward.
 */
#include "frontend/options_dialog/collapsible_frames.h"

#include <vector>

#include "frontend/options_dialog/options_state.h"

FrameSizes frameHeights(const FrameColumn& column, const FrameFlags& collapsed) {
  FrameSizes heights{};
  for (int i = 0; i < kCollapsibleFrameCount; ++i)
    heights[i] = collapsed[i] ? column.collapsedHeight : column.expandedHeights[i];
  return heights;
}

FrameSizes frameTops(const FrameColumn& column, const FrameFlags& collapsed) {
  const FrameSizes heights = frameHeights(column, collapsed);
  FrameSizes tops{};
  int y = column.top;
  for (int i = 0; i < kCollapsibleFrameCount; ++i) {
    tops[i] = y;
    // The spacing is added after every frame, including the last.
    y += heights[i] + column.spacing;
  }
  return tops;
}

FrameFlags arrangeCollapsibleFrames(int preset, const FrameColumn& column, int pageHeight) {
  std::vector<int> used = {FRAME_NOISE, FRAME_LEVELS};
  if (preset == PRESET_FOCUS || preset == PRESET_AUTO) used.push_back(FRAME_FOCUS);
  if (preset != PRESET_FOCUS) used.push_back(FRAME_CURVE);

  FrameFlags collapsed = {true, true, true, true};
  for (int frame : used) collapsed[frame] = false;
  // Tops are recomputed on every pass because a frame collapsed earlier moves the frames below it
  // up.
  for (int frame : used) {
    const FrameSizes tops = frameTops(column, collapsed);
    const FrameSizes heights = frameHeights(column, collapsed);
    // Example: a page 400 high gives a limit of 360. A frame with top 300, height 50 and spacing 5
    // ends at 355 and stays open; at height 60 it ends at 365 and is collapsed.
    if (tops[frame] + heights[frame] + column.spacing > 0.9 * pageHeight) collapsed[frame] = true;
  }
  return collapsed;
}
