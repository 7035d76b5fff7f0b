// The four collapsible frames of the options dialog's right column,
// stacked top to bottom: which are collapsed for a preset and a page
// height, and where each one goes.
#pragma once

#include <array>

// In stacking order, top to bottom.
enum CollapsibleFrameId { FRAME_CURVE = 0, FRAME_FOCUS = 1, FRAME_LEVELS = 2, FRAME_NOISE = 3 };
inline constexpr int kCollapsibleFrameCount = 4;

using FrameFlags = std::array<bool, kCollapsibleFrameCount>;
using FrameSizes = std::array<int, kCollapsibleFrameCount>;

struct FrameColumn {
  int top = 0;                 // top of the first frame on the page
  int spacing = 0;             // gap between frames, and the margin kept at the bottom
  int collapsedHeight = 0;     // height of a frame showing its caption bar only
  FrameSizes expandedHeights{};
};

// Heights of the frames with the given ones collapsed.
FrameSizes frameHeights(const FrameColumn& column, const FrameFlags& collapsed);
// Tops of the stacked frames.
FrameSizes frameTops(const FrameColumn& column, const FrameFlags& collapsed);

// Which frames are collapsed on a page pageHeight high: the frames the
// preset uses are expanded (noise reduction and levels always; focus
// blending for Focus and Auto blend; the curve unless Focus blend), the
// others collapsed; then, noise reduction first, levels next, then focus
// and curve, each frame whose bottom plus the spacing passes 90 % of the
// page height is collapsed, so lower frames give way first.
FrameFlags arrangeCollapsibleFrames(int preset, const FrameColumn& column, int pageHeight);
