// Keeps the image list's small pictures in step with its rows: new rows
// get theirs decoded in the background (the rows on screen first), rows
// that leave drop theirs, and a camera raw file without a preview inside
// shows a frame marked "RAW".
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

#include "frontend/main_window/thumbnail_queue.h"

class ImageList;
class ImageListModel;
class QAbstractItemView;
class ThumbnailLoader;

class ListThumbnails : public QObject {
  Q_OBJECT

 public:
  // iconSize: the picture's place in a row, in logical pixels.
  ListThumbnails(const ImageList& list, ImageListModel& model, QAbstractItemView& view, QSize iconSize,
                 QObject* parent = nullptr);
  ~ListThumbnails() override;

  const ThumbnailQueue& queue() const { return queue_; }
  // Every listed picture decoded (or failed).
  bool idle() const { return queue_.idle(); }

 signals:
  // The queue became idle.
  void allLoaded();

 private:
  void listChanged();
  void visibleRowsChanged();
  void pictureLoaded(const QString& path, const QImage& image);
  void startLoads();

  const ImageList& list_;
  ImageListModel& model_;
  QAbstractItemView& view_;
  QSize iconSize_;
  ThumbnailQueue queue_;
  ThumbnailLoader* loader_;
};
