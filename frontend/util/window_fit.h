// A window placed so that it lies wholly on the screen's available area
// (without panels and docks): never larger than that area, moved back
// inside when a stored position would put part of it off the screen.
#pragma once

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// window: the wanted position of the frame and size of the content;
// frameExtra: what the window frame adds to the content's width and
// height; available: the screen's available area. Returns the position
// and content size that keep the whole frame within the area.
ScreenRect fitWindowToScreen(ScreenRect window, int frameExtraWidth, int frameExtraHeight, const ScreenRect& available);
