// The preview viewer's scrolling: a picture smaller than the view is
// centred; along a direction where it is larger, the scroll bar is enabled
// with the picture shown centred. All figures are in device pixels.
// ViewerZoom lays out a zoomed picture with it, then moves the bars to its place.
#pragma once

struct ScrollBarSetting {
  bool enabled = false;
  int maximum = 0;     // the minimum is always 0
  int pageStep = 1;    // a click on the groove
  int singleStep = 1;  // a click on an arrow
  int value = 0;
};

struct ViewerLayout {
  int left = 0;  // picture position in the view (negative when larger)
  int top = 0;
  ScrollBarSetting horizontal;
  ScrollBarSetting vertical;
};

// The layout for a picture of pictureWidth × pictureHeight in a view of
// viewWidth × viewHeight, with the enabled bars already at their centre value.
ViewerLayout computeViewerLayout(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight);

// The picture position along one direction for a scroll value (the
// scroll handler): −value when the bar is enabled, else the centred position.
int scrolledPosition(const ScrollBarSetting& bar, int centredPosition, int value);
