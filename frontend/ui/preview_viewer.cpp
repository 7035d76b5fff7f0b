#include "frontend/ui/preview_viewer.h"

#include <cmath>

#include <QColorSpace>
#include <QGridLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

// The clipping area that paints the picture at its position.
class ViewerCanvas : public QWidget {
 public:
  explicit ViewerCanvas(PreviewViewer* viewer) : QWidget(viewer), viewer_(viewer) {
    setMouseTracking(true);
    setMinimumSize(80, 60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    if (viewer_->picture_.isNull()) return;
    QImage shown = viewer_->shownPicture();
    shown.setDevicePixelRatio(devicePixelRatioF());
    p.drawImage(QPointF(viewer_->position_) / devicePixelRatioF(), shown);
  }
  void mouseMoveEvent(QMouseEvent* event) override { viewer_->hoverAt(event->position()); }

 private:
  PreviewViewer* viewer_;
};

PreviewViewer::PreviewViewer(QWidget* parent) : QWidget(parent) {
  canvas_ = new ViewerCanvas(this);
  hBar_ = new QScrollBar(Qt::Horizontal);
  vBar_ = new QScrollBar(Qt::Vertical);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(canvas_, 0, 0);
  grid->addWidget(vBar_, 0, 1);
  grid->addWidget(hBar_, 1, 0);
  for (QScrollBar* bar : {hBar_, vBar_}) {
    bar->setEnabled(false);
    connect(bar, &QScrollBar::valueChanged, this, [this] { scrolled(); });
  }
}

QSize PreviewViewer::areaInDevicePixels() const {
  const qreal ratio = canvas_->devicePixelRatioF();
  return {static_cast<int>(std::lround(canvas_->width() * ratio)),
          static_cast<int>(std::lround(canvas_->height() * ratio))};
}

bool PreviewViewer::loadPicture(const QString& path) {
  // Shown as a viewer would: upright by its Orientation tag, and in the
  // display's sRGB when the frames carried another colour profile (an
  // Adobe RGB picture shown untouched looks washed out).
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (!image.isNull() && image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
    image.convertToColorSpace(QColorSpace::SRgb);
  picture_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB888);
  overlay_ = QImage();
  scrollSet();
  return !picture_.isNull();
}

void PreviewViewer::clearPicture() {
  picture_ = QImage();
  overlay_ = QImage();
  scrollSet();
}

void PreviewViewer::setOverlay(const QImage& overlay) {
  overlay_ = overlay.size() == picture_.size() ? overlay : QImage();
  canvas_->update();
}

void PreviewViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scrollSet();
}

void PreviewViewer::scrollSet() {
  const QSize area = areaInDevicePixels();
  layout_ = computeViewerLayout(area.width(), area.height(), picture_.width(), picture_.height());
  const std::pair<QScrollBar*, const ScrollBarSetting*> bars[] = {{hBar_, &layout_.horizontal},
                                                                  {vBar_, &layout_.vertical}};
  for (const auto& [bar, setting] : bars) {
    const QSignalBlocker quiet(bar);
    bar->setRange(0, setting->maximum);
    bar->setPageStep(setting->pageStep);
    bar->setSingleStep(setting->singleStep);
    bar->setValue(setting->value);
    bar->setEnabled(setting->enabled);
  }
  position_ = {layout_.left, layout_.top};
  canvas_->update();
}

void PreviewViewer::scrolled() {
  position_ = {scrolledPosition(layout_.horizontal, layout_.left, hBar_->value()),
               scrolledPosition(layout_.vertical, layout_.top, vBar_->value())};
  canvas_->update();
}

void PreviewViewer::hoverAt(QPointF logicalPosition) {
  if (picture_.isNull()) return;
  const QPointF device = logicalPosition * canvas_->devicePixelRatioF();
  const QPoint pixel(static_cast<int>(std::lround(device.x())) - position_.x(),
                     static_cast<int>(std::lround(device.y())) - position_.y());
  if (!picture_.rect().contains(pixel)) return;
  const QRgb c = picture_.pixel(pixel);
  emit pixelHovered(QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)));
}
