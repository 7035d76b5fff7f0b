// The preview viewer: the picture at its own pixel size (one picture pixel
// to one device pixel) in a clipping area with two plain scroll bars,
// centred when smaller than the area. Moving the mouse over the picture
// reports its pixel as "r,g,b".
#pragma once

#include <QImage>
#include <QWidget>

#include "frontend/model/viewer_scroll.h"

class QScrollBar;
class ViewerCanvas;

class PreviewViewer : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewViewer(QWidget* parent = nullptr);

  // Decodes path and shows it; false (and an empty viewer) when it cannot be read.
  bool loadPicture(const QString& path);
  void clearPicture();
  const QImage& picture() const { return picture_; }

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
  ViewerLayout layout_;
  QPoint position_;
};
