#include "frontend/ui/thumbnail_loader.h"

#include <QColorSpace>
#include <QImageReader>
#include <QMetaObject>

#include "frontend/metadata/image_probes.h"
#include "frontend/metadata/tiff_thumbnail.h"
#include "frontend/ui/qt_hooks.h"

ThumbnailLoader::ThumbnailLoader(QSize box, QObject* parent) : QObject(parent), box_(box) {
  // Two decodes at most: the engine and the window need the other cores.
  pool_.setMaxThreadCount(2);
}

ThumbnailLoader::~ThumbnailLoader() {
  pool_.clear();
  pool_.waitForDone();
}

void ThumbnailLoader::load(const QString& path) {
  const QSize box = box_;
  pool_.start([this, path, box] {
    const QImage image = decode(path, box);
    // Runs on this object's thread; dropped unsent if the loader is gone.
    QMetaObject::invokeMethod(this, [this, path, image] { emit loaded(path, image); }, Qt::QueuedConnection);
  });
}

QImage ThumbnailLoader::decode(const QString& path, QSize box) {
  const std::string name = fromQt(path);
  QImage image;
  if (looksLikeTiff(name)) {
    if (std::optional<ThumbnailPixels> pixels = readTiffThumbnail(name, box.width(), box.height()))
      image = QImage(pixels->rgba.data(), pixels->width, pixels->height, pixels->width * 4, QImage::Format_RGBA8888)
                  .copy();
  } else {
    // The JPEG reader decodes straight at a fraction of the size when asked
    // for a smaller picture, which is what makes hundreds of rows cheap.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid()) {
      if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
      const QSize fitted = size.scaled(box, Qt::KeepAspectRatio).boundedTo(size);
      QSize scaled = fitted;
      if (reader.transformation() & QImageIOHandler::TransformationRotate90) scaled.transpose();
      reader.setScaledSize(scaled);
    }
    image = reader.read();
  }
  if (image.isNull()) return {};
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
    image.convertToColorSpace(QColorSpace::SRgb);
  if (image.width() > box.width() || image.height() > box.height())
    image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}
