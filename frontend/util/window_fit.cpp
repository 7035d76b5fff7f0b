/*
 * Both axes go through fitSpan: the content size is first cut to the room minus the frame, then
 * the start is clamped so the frame ends inside the area.
 */
#include "frontend/util/window_fit.h"

#include <algorithm>

namespace {

// A span of size start..start+size moved and cut to lie within lo..lo+room.
void fitSpan(int& start, int& size, int extra, int lo, int room) {
  size = std::max(0, std::min(size, room - extra));
  // With lo 0, room 1000, size 900 and extra 20, the start is clamped to at most 80.
  start = std::clamp(start, lo, std::max(lo, lo + room - size - extra));
}

}  // namespace

ScreenRect fitWindowToScreen(ScreenRect window, int frameExtraWidth, int frameExtraHeight, const ScreenRect& available) {
  if (available.width <= 0 || available.height <= 0) return window;
  fitSpan(window.left, window.width, frameExtraWidth, available.left, available.width);
  fitSpan(window.top, window.height, frameExtraHeight, available.top, available.height);
  return window;
}
