// The preview viewer: the picture fitted to its area or zoomed (the wheel
// around the pointer, + and −, Ctrl+0 fit, Ctrl+1 100 %), dragged to pan,
// with two plain scroll bars; moving the mouse over the picture reports its
// pixel as "r,g,b". "Before" (the button, or holding backslash) shows a
// source frame in the picture's place and zoom. A row below holds the zoom
// buttons; a busy bar and "Stop" show over the picture while a preview is made.
#pragma once

#include <functional>

#include <QImage>
#include <QWidget>

#include "frontend/options_dialog/viewer_zoom.h"

class QKeyEvent;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QToolButton;
class ViewerCanvas;

class PreviewViewer : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewViewer(QWidget* parent = nullptr);

  // Decodes path and shows it; false (and an empty viewer) when it cannot
  // be read. A picture of the last one's size keeps its zoom and place.
  bool loadPicture(const QString& path);
  void clearPicture();
  // The picture as decoded: the pixel readout and the histogram use it.
  const QImage& picture() const { return picture_; }
  // Paints overlay (the picture with marks laid over it, of its size) in
  // its place, or the picture itself again when overlay is null. A new
  // picture drops the overlay.
  void setOverlay(const QImage& overlay);
  // What the viewer paints.
  const QImage& shownPicture() const;

  // The source frame that "Before" shows (empty: none).
  std::function<QString()> beforeSource;
  // Whether the source frame is shown instead of the picture.
  bool showingBefore() const;
  QToolButton* beforeButton() const { return before_; }
  // Paints again after the source image chosen for "Before" changed.
  void beforeChanged();

  // The zoom, the fit and the place of the picture.
  ViewerZoom& zoom() { return zoom_; }
  const ViewerZoom& zoom() const { return zoom_; }
  void fit();
  void actualSize();
  void zoomIn();
  void zoomOut();

  // A preview is being made: the busy bar and "Stop" show.
  void setBusy(bool busy);
  QPushButton* stopButton() const { return stop_; }
  QProgressBar* busyBar() const { return busy_; }

  // The zoom and before keys, wherever they were typed in the dialog;
  // true when the key was one of them.
  bool handleKeyPress(QKeyEvent* event);
  bool handleKeyRelease(QKeyEvent* event);

  // The visible area in device pixels.
  QSize areaInDevicePixels() const;
  // Where the picture's top left corner is in the area, in device pixels.
  QPoint picturePosition() const { return position_; }
  QScrollBar* horizontalBar() const { return hBar_; }
  QScrollBar* verticalBar() const { return vBar_; }
  QWidget* canvas() const;

 signals:
  void pixelHovered(const QString& rgb);
  void zoomChanged(const QString& text);  // "200 %", "48 % (fit)"
  void stopRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  friend class ViewerCanvas;
  // Lays the picture out after a change of zoom, place, area or picture.
  void zoomed();
  void scrolled();
  void hoverAt(QPointF logicalPosition);
  void wheelAt(QPointF logicalPosition, int angle);
  void dragBy(QPointF logicalDistance);
  void placeBusyParts();
  // The source frame, decoded at the picture's size (kept while it fits).
  const QImage& beforePicture() const;

  ViewerCanvas* canvas_;
  QScrollBar* hBar_;
  QScrollBar* vBar_;
  QToolButton* before_;
  QProgressBar* busy_;
  QPushButton* stop_;
  QImage picture_;
  QImage overlay_;
  mutable QImage source_;
  mutable QString sourceKey_;  // the path and size source_ was decoded for
  bool beforeHeld_ = false;
  ViewerZoom zoom_;
  ViewerLayout layout_;
  QPoint position_;
  int wheelAngle_ = 0;  // eighths of a degree not yet a whole notch
};
