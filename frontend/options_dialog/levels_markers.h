// The three markers of the levels widget (black, mid, white point) on the
// scale line under the histogram: placing them for a set of values,
// reading the values back, and dragging. Positions are the markers' left
// edges in the widget's units; a marker stands for the value under its
// centre.
#pragma once

#include <array>

#include "frontend/options_dialog/options_state.h"

enum LevelsMarker { MARKER_BLACK = 0, MARKER_MID = 1, MARKER_WHITE = 2 };

class LevelsMarkers {
 public:
  // The scale runs from scaleLeft to scaleRight; markers are markerWidth wide.
  LevelsMarkers(int scaleLeft = 0, int scaleRight = 256, int markerWidth = 9);

  // New scale geometry; the markers are placed again for the values they showed.
  void setGeometry(int scaleLeft, int scaleRight, int markerWidth);

  // Black and white marker at their fractions of the scale, the mid marker
  // at midFraction of the way from black to white.
  void place(float blackPoint, float midFraction, float whitePoint);
  // Places the markers for a set of values (the factor fixes the mid marker).
  void setValues(const LevelsValues& values);
  // The values the markers stand for.
  LevelsValues values() const;

  // Puts marker i's left edge at left, kept so that its centre stays on the
  // scale. When the markers are then no longer strictly in order, all three
  // go back to black 0, mid halfway, white 1, and the result is true.
  bool move(int marker, double left);
  // Moves marker i by dx. Moving an end marker keeps the mid marker at its
  // fraction of the span. Returns true when the markers were reset.
  bool drag(int marker, double dx);
  bool inOrder() const;

  double left(int marker) const { return lefts_[marker]; }
  int markerWidth() const { return markerWidth_; }
  int scaleLeft() const { return x1_; }
  int scaleRight() const { return x2_; }

 private:
  int halfWidth() const;  // half the marker width, rounded (ties to even)
  void reset();

  int x1_, x2_, markerWidth_;
  std::array<double, 3> lefts_{};
};
