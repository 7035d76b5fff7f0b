#include "frontend/ui/thumbnail_loader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QMetaObject>
#include <QTransform>

#include "frontend/batch/image_details.h"
#include "frontend/metadata/image_probes.h"
#include "frontend/metadata/raw_preview.h"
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

namespace {

// Reads through reader at a size that fits box. The JPEG reader decodes
// straight at a fraction of the size when asked for a smaller picture,
// which is what makes hundreds of rows cheap.
QImage readFitted(QImageReader& reader, QSize box, bool upright) {
  reader.setAutoTransform(upright);
  QSize size = reader.size();
  if (size.isValid()) {
    const bool turned = upright && (reader.transformation() & QImageIOHandler::TransformationRotate90);
    if (turned) size.transpose();
    QSize scaled = size.scaled(box, Qt::KeepAspectRatio).boundedTo(size);
    if (turned) scaled.transpose();
    reader.setScaledSize(scaled);
  }
  return reader.read();
}

// The preview inside a raw file, turned upright.
QImage rawPreviewImage(const std::string& name, QSize box) {
  std::optional<RawPreview> preview = readRawPreview(name);
  if (!preview) return {};
  QImage image;
  if (preview->isJpeg) {
    QByteArray bytes = QByteArray::fromStdString(preview->bytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The turn comes from the raw file; a preview's own tag would turn twice.
    image = readFitted(reader, preview->clockwiseTurns % 2 == 1 ? box.transposed() : box, false);
  } else {
    image = QImage(reinterpret_cast<const uchar*>(preview->bytes.data()), preview->width, preview->height,
                   preview->width * 3, QImage::Format_RGB888)
                .copy();
  }
  if (!image.isNull() && preview->clockwiseTurns != 0)
    image = image.transformed(QTransform().rotate(90.0 * preview->clockwiseTurns));
  return image;
}

}  // namespace

QImage ThumbnailLoader::decode(const QString& path, QSize box) {
  const std::string name = fromQt(path);
  // A camera raw file shows the preview it carries; failing that, like any
  // other file, what the TIFF or the image readers make of it.
  QImage image = isRawFileName(name) ? rawPreviewImage(name, box) : QImage();
  if (image.isNull() && looksLikeTiff(name)) {
    if (std::optional<ThumbnailPixels> pixels = readTiffThumbnail(name, box.width(), box.height()))
      image = QImage(pixels->rgba.data(), pixels->width, pixels->height, pixels->width * 4, QImage::Format_RGBA8888)
                  .copy();
  } else if (image.isNull()) {
    QImageReader reader(path);
    image = readFitted(reader, box, true);
  }
  if (image.isNull()) return {};
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
    image.convertToColorSpace(QColorSpace::SRgb);
  if (image.width() > box.width() || image.height() > box.height())
    image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}
