// The preview viewer's zoom and pan: how large the picture is drawn, where
// it sits in the view, and the scroll bars that go with it. All figures are
// in device pixels; a scale of 1 draws one picture pixel on one device pixel.
#pragma once

#include <string>

#include "frontend/options_dialog/viewer_scroll.h"

class ViewerZoom {
 public:
  static constexpr double kMaxScale = 16.0;

  // The visible area. In fit mode the picture fits it again; otherwise the
  // picture point at the view's centre stays there.
  void setView(int width, int height);
  // A new picture. One of the same size as the last keeps the zoom and the
  // place (the next preview of the same frames, a step in the history);
  // another one, or the first, is fitted.
  void setPicture(int width, int height);

  // Fit: the whole picture in the view, never enlarged beyond 100 %.
  void fit();
  // 100 %: one picture pixel on one device pixel, around the view's centre.
  void actualSize();
  // 100 % around the view point (x, y) (a double click).
  void actualSizeAt(double x, double y);
  // The next zoom step up or down, around the view's centre.
  void zoomIn();
  void zoomOut();
  // steps notches of the wheel (positive: in) around the view point (x, y).
  void zoomAt(int steps, double x, double y);
  // Moves the picture by (dx, dy) in the view (a drag).
  void panBy(double dx, double dy);
  // The scroll bars' values (the picture's offset where it is larger than the view).
  void scrollTo(int horizontal, int vertical);

  double scale() const { return scale_; }
  bool fitting() const { return fitting_; }
  // The zoom level in whole percent.
  int percent() const;
  // As the status bar shows it: "200 %", or "48 % (fit)" while fitted.
  std::string text() const;
  // Where the picture goes, with the scroll bars' settings.
  ViewerLayout layout() const;
  int shownWidth() const;
  int shownHeight() const;
  // The picture pixel under the view point (x, y); false outside the picture.
  bool pictureAt(double x, double y, int& pixelX, int& pixelY) const;

 private:
  double fitScale() const;
  double minScale() const;
  // Sets the scale keeping the picture point under view point (x, y) in place.
  void scaleAround(double scale, double x, double y);
  void clampOffsets();

  int viewW_ = 0, viewH_ = 0;
  int pictureW_ = 0, pictureH_ = 0;
  double scale_ = 1.0;
  bool fitting_ = true;
  // How far the picture's top left corner lies left of and above the view's,
  // where the picture is larger than the view; centred otherwise.
  double offsetX_ = 0, offsetY_ = 0;
};
