/*
 * Holds the viewer's scale, fit mode and offsets for one picture in one view, and turns them into
 * a ViewerLayout for drawing and hit tests. Until both the view and the picture have nonzero
 * sizes, fitScale gives 1. Every change ends in clampOffsets, which keeps each offset between 0
 * and the amount by which the shown picture exceeds the view. Zoom steps move through kSteps, and
 * scaleAround keeps the picture point under the cursor fixed.
 */
#include "frontend/options_dialog/viewer_zoom.h"

#include <algorithm>
#include <cmath>

namespace {

// The levels that +, − and the wheel step through, as a photo viewer's.
constexpr double kSteps[] = {1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0,
                             1.5,      2.0,      3.0,     4.0,     6.0,     8.0,     12.0,    16.0};
// Scales this close count as equal, so a step from a level reaches the next.
constexpr double kTolerance = 1e-6;

double stepUp(double scale) {
  for (double s : kSteps)
    if (s > scale * (1 + kTolerance)) return s;
  return ViewerZoom::kMaxScale;
}

double stepDown(double scale) {
  // Starts at the smallest level, so stepping down from 1/16 or below stays at 1/16. Example: 1.0
  // steps down to 2/3.
  double below = kSteps[0];
  for (double s : kSteps)
    if (s < scale * (1 - kTolerance)) below = s;
  return below;
}

int shown(int pictureSize, double scale) { return static_cast<int>(std::lround(pictureSize * scale)); }

// The picture's position along one direction: centred when it fits,
// −offset otherwise (the same rule as the scroll bars').
int position(int view, int shownSize, double offset) {
  // Integer halving: view 401 and shown size 200 give 100.
  if (shownSize <= view) return (view - shownSize) / 2;
  return -static_cast<int>(std::lround(offset));
}

// The same without rounding: the zoom keeps picture points in place by it,
// so steps in and out do not drift.
double exactPosition(int view, int pictureSize, double scale, double offset) {
  // The case is chosen from the rounded shown size, as in position, but the centring uses the
  // unrounded size.
  if (shown(pictureSize, scale) <= view) return (view - pictureSize * scale) / 2;
  return -offset;
}

}  // namespace

void ViewerZoom::setView(int width, int height) {
  if (width == viewW_ && height == viewH_) return;
  // With no earlier view or picture there is no centre point to keep, so the new size is just
  // taken and, in fit mode, fitted again.
  if (fitting_ || pictureW_ <= 0 || viewW_ <= 0 || viewH_ <= 0) {
    viewW_ = width;
    viewH_ = height;
    if (fitting_) fit();
    clampOffsets();
    return;
  }
  // The picture point at the centre stays at the centre.
  const double px = (viewW_ / 2.0 - exactPosition(viewW_, pictureW_, scale_, offsetX_)) / scale_;
  const double py = (viewH_ / 2.0 - exactPosition(viewH_, pictureH_, scale_, offsetY_)) / scale_;
  viewW_ = width;
  viewH_ = height;
  // A larger view can raise the fit scale; the scale is never left below it.
  scale_ = std::max(scale_, minScale());
  offsetX_ = px * scale_ - viewW_ / 2.0;
  offsetY_ = py * scale_ - viewH_ / 2.0;
  clampOffsets();
}

void ViewerZoom::setPicture(int width, int height) {
  // A picture of the same nonzero size keeps its zoom and place; a zero size is refitted every
  // time.
  if (width > 0 && height > 0 && width == pictureW_ && height == pictureH_) return;
  pictureW_ = std::max(width, 0);
  pictureH_ = std::max(height, 0);
  fit();
}

double ViewerZoom::fitScale() const {
  if (pictureW_ <= 0 || pictureH_ <= 0 || viewW_ <= 0 || viewH_ <= 0) return 1.0;
  // Capped at 1, so a small picture is never enlarged. Example: view 800×600 and picture 1600×900
  // give min(1, 0.5, 0.667) = 0.5.
  return std::min({1.0, static_cast<double>(viewW_) / pictureW_, static_cast<double>(viewH_) / pictureH_});
}

// Smaller than the fitted picture shows nothing more.
double ViewerZoom::minScale() const { return fitScale(); }

void ViewerZoom::fit() {
  scale_ = fitScale();
  fitting_ = true;
  // A fitted picture is no larger than the view, so these come out zero or negative and clamp to
  // 0.
  offsetX_ = (shownWidth() - viewW_) / 2.0;
  offsetY_ = (shownHeight() - viewH_) / 2.0;
  clampOffsets();
}

void ViewerZoom::actualSize() { actualSizeAt(viewW_ / 2.0, viewH_ / 2.0); }

void ViewerZoom::actualSizeAt(double x, double y) { scaleAround(1.0, x, y); }

void ViewerZoom::zoomIn() { zoomAt(1, viewW_ / 2.0, viewH_ / 2.0); }

void ViewerZoom::zoomOut() { zoomAt(-1, viewW_ / 2.0, viewH_ / 2.0); }

void ViewerZoom::zoomAt(int steps, double x, double y) {
  double wanted = scale_;
  for (int i = 0; i < steps; ++i) wanted = stepUp(wanted);
  for (int i = 0; i > steps; --i) wanted = stepDown(wanted);
  // Example: at a fit scale of 0.48, zoomOut steps to 1/3. The clamp brings it back to 0.48, which
  // matches the scale, so nothing changes.
  wanted = std::clamp(wanted, minScale(), kMaxScale);
  if (std::abs(wanted - scale_) <= scale_ * kTolerance) return;
  // Zoomed all the way out is the fitted picture, which follows the view.
  if (wanted <= minScale() * (1 + kTolerance) && minScale() < 1.0) {
    fit();
    return;
  }
  scaleAround(wanted, x, y);
}

void ViewerZoom::scaleAround(double scale, double x, double y) {
  // px and py are the picture coordinates under (x, y) at the old scale; the new offsets bring
  // that point back under (x, y).
  const double px = (x - exactPosition(viewW_, pictureW_, scale_, offsetX_)) / scale_;
  const double py = (y - exactPosition(viewH_, pictureH_, scale_, offsetY_)) / scale_;
  scale_ = scale;
  fitting_ = false;
  offsetX_ = px * scale_ - x;
  offsetY_ = py * scale_ - y;
  clampOffsets();
}

void ViewerZoom::panBy(double dx, double dy) {
  offsetX_ -= dx;
  offsetY_ -= dy;
  clampOffsets();
}

void ViewerZoom::scrollTo(int horizontal, int vertical) {
  offsetX_ = horizontal;
  offsetY_ = vertical;
  clampOffsets();
}

void ViewerZoom::clampOffsets() {
  offsetX_ = std::clamp(offsetX_, 0.0, static_cast<double>(std::max(shownWidth() - viewW_, 0)));
  offsetY_ = std::clamp(offsetY_, 0.0, static_cast<double>(std::max(shownHeight() - viewH_, 0)));
}

int ViewerZoom::percent() const { return static_cast<int>(std::lround(scale_ * 100)); }

std::string ViewerZoom::text() const {
  return std::to_string(percent()) + (fitting_ ? " % (fit)" : " %");
}

int ViewerZoom::shownWidth() const { return shown(pictureW_, scale_); }

int ViewerZoom::shownHeight() const { return shown(pictureH_, scale_); }

ViewerLayout ViewerZoom::layout() const {
  // The bars' maxima and steps come from computeViewerLayout, but their values are replaced by the
  // current offsets instead of the centre.
  ViewerLayout l = computeViewerLayout(viewW_, viewH_, shownWidth(), shownHeight());
  l.left = position(viewW_, shownWidth(), offsetX_);
  l.top = position(viewH_, shownHeight(), offsetY_);
  if (l.horizontal.enabled) l.horizontal.value = -l.left;
  if (l.vertical.enabled) l.vertical.value = -l.top;
  return l;
}

bool ViewerZoom::pictureAt(double x, double y, int& pixelX, int& pixelY) const {
  if (pictureW_ <= 0 || pictureH_ <= 0) return false;
  const ViewerLayout l = layout();
  // floor rather than truncation, so a point just left of or above the picture gives −1 and
  // returns false.
  pixelX = static_cast<int>(std::floor((x - l.left) / scale_));
  pixelY = static_cast<int>(std::floor((y - l.top) / scale_));
  return pixelX >= 0 && pixelY >= 0 && pixelX < pictureW_ && pixelY < pictureH_;
}
