// The preview viewer: the picture at its own pixel size (one picture pixel
// to one device pixel) in a clipping area with two plain scroll bars,
// centred when smaller than the area. Moving the mouse over the picture
// reports its pixel as "r,g,b".
#pragma once

#include <QImage>
#include <QWidget>

#include "frontend/options_dialog/viewer_scroll.h"

class QScrollBar;
class ViewerCanvas;

class PreviewViewer : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewViewer(QWidget* parent = nullptr);

  // Decodes path and shows it; false (and an empty viewer) when it cannot be read.
  bool loadPicture(const QString& path);
  void clearPicture();
  // The picture as decoded: the pixel readout and the histogram use it.
  const QImage& picture() const { return picture_; }
  // Paints overlay (the picture with marks laid over it, of its size) in
  // its place, or the picture itself again when overlay is null. A new
  // picture drops the overlay.
  void setOverlay(const QImage& overlay);
  // What the viewer paints.
  const QImage& shownPicture() const { return overlay_.isNull() ? picture_ : overlay_; }

  // The visible area in device pixels.
  QSize areaInDevicePixels() const;
  // Where the picture's top left corner is in the area, in device pixels.
  QPoint picturePosition() const { return position_; }
  QScrollBar* horizontalBar() const { return hBar_; }
  QScrollBar* verticalBar() const { return vBar_; }

 signals:
  void pixelHovered(const QString& rgb);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class ViewerCanvas;
  void scrollSet();
  void scrolled();
  void hoverAt(QPointF logicalPosition);

  ViewerCanvas* canvas_;
  QScrollBar* hBar_;
  QScrollBar* vBar_;
  QImage picture_;
  QImage overlay_;
  ViewerLayout layout_;
  QPoint position_;
};
