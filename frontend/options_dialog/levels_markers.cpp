/*
 * Keeps the three markers' left edges in widget units and converts them to and from LevelsValues,
 * with the mid marker expressed through the factor curve of levels_factor. setValues and place
 * write lefts_, values reads them back, and move and drag change one marker and reset all three
 * when black < mid < white no longer holds.
 */
#include "frontend/options_dialog/levels_markers.h"

#include <algorithm>

#include "frontend/options_dialog/levels_factor.h"
#include "frontend/util/conversions.h"

LevelsMarkers::LevelsMarkers(int scaleLeft, int scaleRight, int markerWidth)
    : x1_(scaleLeft), x2_(scaleRight), markerWidth_(markerWidth) {
  reset();
}

void LevelsMarkers::setGeometry(int scaleLeft, int scaleRight, int markerWidth) {
  // The values are read before the geometry changes, so the markers keep their meaning on the new
  // scale.
  const LevelsValues shown = values();
  x1_ = scaleLeft;
  x2_ = scaleRight;
  markerWidth_ = markerWidth;
  setValues(shown);
}

int LevelsMarkers::halfWidth() const { return static_cast<int>(roundHalfEven(markerWidth_ / 2.0)); }

void LevelsMarkers::place(float blackPoint, float midFraction, float whitePoint) {
  const double span = x2_ - x1_;
  const int c = halfWidth();
  lefts_[MARKER_BLACK] = x1_ + blackPoint * span - c;
  lefts_[MARKER_WHITE] = x1_ + whitePoint * span - c;
  // Example: black 0 and white 1 on the scale 0..256 with width 9 (half width 4) give lefts -4 and
  // 252; midFraction 0.5 puts the mid marker at 124.
  lefts_[MARKER_MID] = lefts_[MARKER_BLACK] + midFraction * (lefts_[MARKER_WHITE] - lefts_[MARKER_BLACK]);
}

void LevelsMarkers::setValues(const LevelsValues& v) {
  // values() measures the mid marker from the white end, so the position from
  // sliderPositionForFactor is flipped into a fraction from black.
  place(v.blackPoint, static_cast<float>(1 - sliderPositionForFactor(v.factor)), v.whitePoint);
}

LevelsValues LevelsMarkers::values() const {
  const int h = halfWidth();
  const double length = std::max(1, x2_ - x1_);
  auto fraction = [&](int marker) { return static_cast<float>((lefts_[marker] + h - x1_) / length); };
  LevelsValues v;
  v.blackPoint = fraction(MARKER_BLACK);
  v.whitePoint = fraction(MARKER_WHITE);
  const float mid = fraction(MARKER_MID);
  const float span = v.whitePoint - v.blackPoint;
  // Black and white markers at the same place give factor 1 instead of a search on a zero span.
  v.factor = span != 0 ? static_cast<float>(factorForSliderPosition((v.whitePoint - mid) / span)) : 1.0f;
  return v;
}

bool LevelsMarkers::inOrder() const {
  return lefts_[MARKER_BLACK] < lefts_[MARKER_MID] && lefts_[MARKER_MID] < lefts_[MARKER_WHITE];
}

void LevelsMarkers::reset() { place(0, 0.5f, 1); }

bool LevelsMarkers::move(int marker, double left) {
  if (marker < MARKER_BLACK || marker > MARKER_WHITE) return false;
  // The same rounded half width as the reading, so the ends read exactly 0 and 1.
  const int c = halfWidth();
  lefts_[marker] = std::clamp(left, static_cast<double>(x1_ - c), static_cast<double>(x2_ - c));
  if (inOrder()) return false;
  reset();
  return true;
}

bool LevelsMarkers::drag(int marker, double dx) {
  if (marker < MARKER_BLACK || marker > MARKER_WHITE) return false;
  const double oldBlack = lefts_[MARKER_BLACK], oldMid = lefts_[MARKER_MID], oldWhite = lefts_[MARKER_WHITE];
  if (move(marker, lefts_[marker] + dx)) return true;
  if (marker == MARKER_MID) return false;
  const double newBlack = lefts_[MARKER_BLACK], newWhite = lefts_[MARKER_WHITE];
  const double oldSpan = oldWhite - oldBlack, newSpan = newWhite - newBlack;
  // a and b are the old distances from the mid marker to each end, scaled by newSpan / oldSpan, so
  // the mid marker keeps its fraction of the span.
  const double a = (oldMid - oldBlack) / oldSpan * newSpan;
  const double b = (oldWhite - oldMid) / oldSpan * newSpan;
  // This second move returns true, with all three markers reset, when the rescaled mid marker
  // breaks the order.
  return move(MARKER_MID, a > b ? newBlack + a : newWhite - b);
}
