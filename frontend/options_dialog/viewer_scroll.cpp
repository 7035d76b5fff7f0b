/*
 * Lays out a picture in the viewer one direction at a time. barFor decides each scroll bar from
 * the view and picture sizes. scrolledPosition later turns a bar's value into the picture's
 * position.
 */
#include "frontend/options_dialog/viewer_scroll.h"

#include <algorithm>
#include <cmath>

namespace {

ScrollBarSetting barFor(int view, int picture) {
  ScrollBarSetting bar;
  // A picture that fits gets a disabled bar with maximum 0. Example: view 400, picture 1000 gives
  // maximum 600, page step 200, single step 8 and value 300.
  if (view >= picture) return bar;
  bar.enabled = true;
  bar.maximum = picture - view;
  bar.pageStep = std::max(bar.maximum / 3, 1);
  bar.singleStep = bar.maximum / 80 + 1;
  // Half of an odd maximum rounds to the even neighbour.
  bar.value = static_cast<int>(std::nearbyint(bar.maximum / 2.0));
  return bar;
}

}  // namespace

ViewerLayout computeViewerLayout(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight) {
  ViewerLayout layout;
  layout.left = (viewWidth - pictureWidth) / 2;
  layout.top = (viewHeight - pictureHeight) / 2;
  layout.horizontal = barFor(viewWidth, pictureWidth);
  layout.vertical = barFor(viewHeight, pictureHeight);
  if (layout.horizontal.enabled) layout.left = -layout.horizontal.value;
  if (layout.vertical.enabled) layout.top = -layout.vertical.value;
  return layout;
}

int scrolledPosition(const ScrollBarSetting& bar, int centredPosition, int value) {
  return bar.enabled ? -value : centredPosition;
}
