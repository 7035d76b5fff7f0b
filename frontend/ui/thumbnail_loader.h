// Decodes small pictures of image files on worker threads and hands them
// back on the thread that owns the loader, through a queued signal. JPEG
// files are decoded at a reduced scale, TIFF files band by band, camera raw
// files by the preview they carry.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

class ThumbnailLoader : public QObject {
  Q_OBJECT

 public:
  // box: the largest picture, in pixels.
  explicit ThumbnailLoader(QSize box, QObject* parent = nullptr);
  // Drops the decodes not yet started and waits for the running ones.
  ~ThumbnailLoader() override;

  // Starts decoding path; loaded() follows, once.
  void load(const QString& path);

  // The picture of path fitted into box, upright; a null image when the
  // file cannot be decoded.
  static QImage decode(const QString& path, QSize box);

 signals:
  // image is null when the file could not be decoded.
  void loaded(const QString& path, const QImage& image);

 private:
  QSize box_;
  QThreadPool pool_;
};
