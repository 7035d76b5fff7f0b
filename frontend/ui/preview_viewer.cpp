/*
 * Shows a decoded picture in a canvas that paints it at the place and scale a ViewerZoom works
 * out, with two scroll bars and a row of tool buttons driving the same zoom. Every change of zoom,
 * pan, scroll, wheel, area or picture goes first to zoom_ and then through zoomed(). zoomed() asks
 * zoom_ for a layout, copies that layout into both scroll bars and into position_, and repaints.
 * The canvas is a friend of the viewer: it reads zoom_, position_ and sourceKey_ directly and
 * paints either the picture, its overlay or the source frame for "Before". Pointer positions
 * arrive in logical pixels and are multiplied by the device pixel ratio before they reach the
 * zoom, which works in device pixels.
 */
#include "frontend/ui/preview_viewer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QColorSpace>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include "frontend/metadata/tiff_thumbnail.h"

namespace {

// A source image in TIFF, which the image reader does not read, at size:
// reduced band by band while it is read, so a large frame is never held whole.
QImage readTiff(const QString& path, QSize size) {
  // A null result here makes readPicture return a null image as well.
  const std::optional<ThumbnailPixels> tiff = readTiffThumbnail(path.toStdString(), size.width(), size.height());
  if (!tiff) return QImage();
  // The QImage wraps tiff->rgba without copying it, with a row stride of four bytes per pixel;
  // scaled() then stretches it to exactly size, ignoring its aspect ratio.
  const QImage wrapped(tiff->rgba.data(), tiff->width, tiff->height,
                       tiff->width * 4, QImage::Format_RGBA8888);
  return wrapped.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// As a viewer shows a file: upright by its Orientation tag, and in the
// display's sRGB when the frames carried another colour profile (an Adobe
// RGB picture shown untouched looks washed out). size, when valid, is the
// size wanted after turning upright.
QImage readPicture(const QString& path, QSize size = QSize()) {
  QImageReader reader(path);
  // With auto-transform on, the reader applies the Orientation tag itself.
  reader.setAutoTransform(true);
  if (size.isValid()) {
    // The reader scales before it turns the picture upright.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    reader.setScaledSize(size);
  }
  QImage image = reader.read();
  // The TIFF fallback runs only when a size was asked for, so a full-size load of a file the
  // reader cannot decode stays null.
  if (image.isNull() && size.isValid()) image = readTiff(path, size);
  if (image.isNull()) return image;
  // Images without a valid colour space are left as they are.
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
    image.convertToColorSpace(QColorSpace::SRgb);
  // Every non-null result is RGB888, with no alpha channel.
  return image.convertToFormat(QImage::Format_RGB888);
}

QToolButton* toolButton(const QString& text, const QString& toolTip) {
  auto* b = new QToolButton;
  b->setText(text);
  b->setToolTip(toolTip);
  // With auto-raise off, the buttons keep a visible frame.
  b->setAutoRaise(false);
  return b;
}

}  // namespace

// The clipping area that paints the picture at its place and zoom, pans
// when dragged and zooms with the wheel.
class ViewerCanvas : public QWidget {
 public:
  explicit ViewerCanvas(PreviewViewer* viewer) : QWidget(viewer), viewer_(viewer) {
    // Mouse tracking delivers move events with no button held, which feeds the pixel readout in
    // hoverAt.
    setMouseTracking(true);
    setMinimumSize(80, 60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::WheelFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The background is filled first, so an empty viewer shows only the dark fill.
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const QImage& shown = viewer_->shownPicture();
    if (shown.isNull()) return;
    const qreal ratio = devicePixelRatioF();
    // position_ is in device pixels, while the painter works in logical ones, hence the division
    // by the ratio.
    const double scale = viewer_->zoom_.scale();
    const QPointF at = QPointF(viewer_->position_) / ratio;
    if (scale <= 1.0) {
      // One shown pixel on one device pixel: reduced once (averaged, so a
      // full-size picture does not shimmer), then only moved.
      QImage exact = shown;
      if (scale < 1.0) {
        const QSize size(viewer_->zoom_.shownWidth(), viewer_->zoom_.shownHeight());
        // The picture is reduced again only when the shown image (by cacheKey) or the target size
        // changed, so panning at a fixed zoom reuses reduced_; switching to "Before" changes the
        // cache key and forces a new reduction.
        if (reducedFrom_ != shown.cacheKey() || reduced_.size() != size) {
          reduced_ = shown.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
          reducedFrom_ = shown.cacheKey();
        }
        exact = reduced_;
      }
      // With the ratio set on the image, drawImage maps one image pixel to one device pixel at the
      // logical point.
      exact.setDevicePixelRatio(ratio);
      p.drawImage(at, exact);
    } else {
      // Only the part in view is enlarged; the pixels stay sharp squares to inspect.
      const QRectF target(at, QSizeF(viewer_->zoom_.shownWidth(), viewer_->zoom_.shownHeight()) / ratio);
      const QRectF visible = target.intersected(QRectF(rect()));
      // The visible part's offset from the picture's corner, in device pixels divided by scale,
      // gives picture pixels. Example: at ratio 1, scale 2, with the picture's corner at
      // (-100,-50), the view starting at (0,0) reads from picture pixel (50,25), over half the
      // canvas's size.
      const QRectF source((visible.topLeft() - target.topLeft()) * ratio / scale, visible.size() * ratio / scale);
      p.drawImage(visible, shown, source);
    }
    // The caption marks the source frame only; it is drawn on top after the picture.
    if (viewer_->showingBefore()) paintCaption(p);
  }

  void mousePressEvent(QMouseEvent* event) override {
    // Other buttons go on to QWidget's handling.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragFrom_ = event->position();
    dragging_ = true;
    setCursor(Qt::ClosedHandCursor);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
      // Each move pans by the distance since the previous move event, so the pan adds up step by
      // step as dragFrom_ follows the pointer.
      viewer_->dragBy(event->position() - dragFrom_);
      dragFrom_ = event->position();
    }
    // The readout is reported on every move, also while dragging.
    viewer_->hoverAt(event->position());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    unsetCursor();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // As in a photo viewer: a double click toggles between fit and 100 %.
    if (event->button() != Qt::LeftButton) return;
    if (viewer_->zoom_.fitting()) {
      const QPointF at = event->position() * devicePixelRatioF();
      // actualSizeAt changes only zoom_, so zoomed() must follow to lay out and repaint; fit()
      // does that by itself.
      viewer_->zoom_.actualSizeAt(at.x(), at.y());
      viewer_->zoomed();
    } else {
      viewer_->fit();
    }
  }
  void wheelEvent(QWheelEvent* event) override {
    // Only the vertical wheel angle is used; accepting the event keeps a parent from scrolling as
    // well.
    viewer_->wheelAt(event->position(), event->angleDelta().y());
    event->accept();
  }

 private:
  void paintCaption(QPainter& p) {
    const QString text =
        QStringLiteral("Before: ") + QFileInfo(viewer_->sourceKey_.section(QLatin1Char('\n'), 0, 0)).fileName();
    const QFontMetrics metrics = p.fontMetrics();
    // The box sits 8 px from the top left corner, padded by 12 px across and 6 px down around the
    // text, on translucent black.
    const QRect box(8, 8, metrics.horizontalAdvance(text) + 12, metrics.height() + 6);
    p.fillRect(box, QColor(0, 0, 0, 160));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
  }

  PreviewViewer* viewer_;
  QImage reduced_;  // the shown picture at a zoom below 100 %
  // The cacheKey of the image reduced_ was made from; 0 until the first reduction.
  qint64 reducedFrom_ = 0;
  // The last pointer position seen while dragging, in logical pixels.
  QPointF dragFrom_;
  bool dragging_ = false;
};

PreviewViewer::PreviewViewer(QWidget* parent) : QWidget(parent) {
  // The canvas takes grid cell 0,0, with the vertical bar to its right and the horizontal bar
  // below it; the tool row on row 2 spans both columns.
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
    // The bars stay disabled until zoomed() applies a layout. zoomed() sets them with their
    // signals blocked, so scrolled() runs only for the user's scrolling.
    bar->setEnabled(false);
    connect(bar, &QScrollBar::valueChanged, this, [this] { scrolled(); });
  }

  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(0, 3, 0, 0);
  tools->setSpacing(3);
  QToolButton* fitButton = toolButton(QStringLiteral("Fit"), QStringLiteral("Fit the picture in the view (Ctrl+0)"));
  QToolButton* actual = toolButton(QStringLiteral("100 %"), QStringLiteral("Show the picture at 100 % (Ctrl+1)"));
  QToolButton* out = toolButton(QStringLiteral("\u2212"), QStringLiteral("Zoom out (\u2212)"));
  QToolButton* in = toolButton(QStringLiteral("+"), QStringLiteral("Zoom in (+)"));
  connect(fitButton, &QToolButton::clicked, this, &PreviewViewer::fit);
  connect(actual, &QToolButton::clicked, this, &PreviewViewer::actualSize);
  connect(out, &QToolButton::clicked, this, &PreviewViewer::zoomOut);
  connect(in, &QToolButton::clicked, this, &PreviewViewer::zoomIn);
  before_ = toolButton(QStringLiteral("Before"),
                       QStringLiteral("Show a source image at the same place and zoom (or hold \\)"));
  before_->setCheckable(true);
  // Toggling only repaints; showingBefore reads the checked state at paint time.
  connect(before_, &QToolButton::toggled, this, [this] { beforeChanged(); });
  for (QToolButton* b : {fitButton, actual, out, in}) tools->addWidget(b);
  tools->addSpacing(8);
  tools->addWidget(before_);
  tools->addStretch();
  // The busy bar and "Stop" float over the canvas's bottom right corner
  // while a preview is made, so they never take the picture's room.
  busy_ = new QProgressBar(canvas_);
  busy_->setRange(0, 0);  // no end known: the bar moves to and fro
  busy_->setTextVisible(false);
  stop_ = new QPushButton(QStringLiteral("Stop"), canvas_);
  stop_->setToolTip(QStringLiteral("Stop making the preview (Esc)"));
  connect(stop_, &QPushButton::clicked, this, &PreviewViewer::stopRequested);
  grid->addLayout(tools, 2, 0, 1, 2);
  // Hides the busy bar and "Stop" and gives them their first place.
  setBusy(false);
}

QWidget* PreviewViewer::canvas() const { return canvas_; }

QSize PreviewViewer::areaInDevicePixels() const {
  const qreal ratio = canvas_->devicePixelRatioF();
  // Rounded to the nearest device pixel: for example, 401 logical pixels at a ratio of 1.25 give
  // 501.
  return {static_cast<int>(std::lround(canvas_->width() * ratio)),
          static_cast<int>(std::lround(canvas_->height() * ratio))};
}

bool PreviewViewer::loadPicture(const QString& path) {
  // No size is given, so the picture is decoded whole and the TIFF fallback does not run.
  picture_ = readPicture(path);
  overlay_ = QImage();
  // The zoom learns the new size before zoomed() lays it out; a null picture gives it 0x0.
  zoom_.setPicture(picture_.width(), picture_.height());
  zoomed();
  return !picture_.isNull();
}

void PreviewViewer::clearPicture() {
  picture_ = QImage();
  overlay_ = QImage();
  zoom_.setPicture(0, 0);
  zoomed();
}

void PreviewViewer::setOverlay(const QImage& overlay) {
  // An overlay of another size than the picture is dropped, so everything painted under one layout
  // has the picture's dimensions.
  overlay_ = overlay.size() == picture_.size() ? overlay : QImage();
  canvas_->update();
}

const QImage& PreviewViewer::shownPicture() const {
  // The source frame comes first, then the overlay, then the picture.
  if (showingBefore()) return source_;
  return overlay_.isNull() ? picture_ : overlay_;
}

bool PreviewViewer::showingBefore() const {
  // The null check on picture_ comes before beforePicture(), so with no picture no source frame is
  // decoded; otherwise this call may read a file from disk.
  return (beforeHeld_ || before_->isChecked()) && !picture_.isNull() && !beforePicture().isNull();
}

const QImage& PreviewViewer::beforePicture() const {
  const QString path = beforeSource ? beforeSource() : QString();
  // The key holds the picture's size, so a new picture of another size decodes the source again;
  // the same path at the same size reuses source_. Example: "a.tif\n6000x4000".
  const QString key = path + QLatin1Char('\n') + QString::number(picture_.width()) + QLatin1Char('x') +
                      QString::number(picture_.height());
  if (key != sourceKey_) {
    sourceKey_ = key;
    // An empty path gives no frame, so showingBefore stays false.
    source_ = path.isEmpty() ? QImage() : readPicture(path, picture_.size());
    // A frame of another shape still fills the picture's place.
    if (!source_.isNull() && source_.size() != picture_.size())
      source_ = source_.scaled(picture_.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return source_;
}

void PreviewViewer::beforeChanged() { canvas_->update(); }

void PreviewViewer::fit() {
  // Each zoom action changes zoom_ and then calls zoomed() to lay out, update the bars and
  // repaint.
  zoom_.fit();
  zoomed();
}

void PreviewViewer::actualSize() {
  zoom_.actualSize();
  zoomed();
}

void PreviewViewer::zoomIn() {
  zoom_.zoomIn();
  zoomed();
}

void PreviewViewer::zoomOut() {
  zoom_.zoomOut();
  zoomed();
}

void PreviewViewer::setBusy(bool busy) {
  // The parts are placed before they show, so they appear at the canvas's current corner.
  placeBusyParts();
  busy_->setVisible(busy);
  stop_->setVisible(busy);
}

bool PreviewViewer::handleKeyPress(QKeyEvent* event) {
  // Keypad and Shift are masked out, so keypad keys and a "+" typed with Shift match the same
  // cases as the plain keys.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  const int key = event->key();
  if (key == Qt::Key_Backslash && mods == Qt::NoModifier) {
    // Auto-repeated presses are still consumed, but only the first press sets beforeHeld_ and
    // repaints.
    if (!event->isAutoRepeat()) {
      beforeHeld_ = true;
      beforeChanged();
    }
    return true;
  }
  if (mods == Qt::ControlModifier && key == Qt::Key_0) {
    fit();
    return true;
  }
  if (mods == Qt::ControlModifier && key == Qt::Key_1) {
    actualSize();
    return true;
  }
  // + and − alone, and with Ctrl as in other programs.
  if (mods != Qt::NoModifier && mods != Qt::ControlModifier) return false;
  // Key_Equal also zooms in, since "=" shares its key with "+" on common layouts.
  if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
    zoomIn();
    return true;
  }
  if (key == Qt::Key_Minus) {
    zoomOut();
    return true;
  }
  return false;
}

bool PreviewViewer::handleKeyRelease(QKeyEvent* event) {
  // Only a backslash release is taken, whatever the modifiers; releases from auto-repeat are
  // consumed without clearing the hold.
  if (event->key() != Qt::Key_Backslash) return false;
  if (!event->isAutoRepeat()) {
    beforeHeld_ = false;
    beforeChanged();
  }
  return true;
}

void PreviewViewer::keyPressEvent(QKeyEvent* event) {
  // Keys not handled here go on to QWidget's handling.
  if (!handleKeyPress(event)) QWidget::keyPressEvent(event);
}

void PreviewViewer::keyReleaseEvent(QKeyEvent* event) {
  if (!handleKeyRelease(event)) QWidget::keyReleaseEvent(event);
}

void PreviewViewer::resizeEvent(QResizeEvent* event) {
  // The base handling runs first; then the busy parts are placed again and the layout is redone
  // for the new area.
  QWidget::resizeEvent(event);
  placeBusyParts();
  zoomed();
}

void PreviewViewer::placeBusyParts() {
  const QSize button = stop_->sizeHint();
  const int margin = 8;
  // "Stop" keeps its size hint, 8 px in from the canvas's bottom right. Example: an 80x30 button
  // on a 600x400 canvas goes to (512,362).
  stop_->setGeometry(canvas_->width() - margin - button.width(), canvas_->height() - margin - button.height(),
                     button.width(), button.height());
  const int barHeight = std::max(button.height() / 2, 8);
  // The bar is 100 px wide, 6 px left of "Stop", half the button's height but at least 8, and
  // centred on it vertically. Example: for a 30 px button it is 15 px high at (406,369).
  busy_->setGeometry(stop_->x() - 6 - 100, stop_->y() + (button.height() - barHeight) / 2, 100, barHeight);
}

void PreviewViewer::zoomed() {
  const QSize area = areaInDevicePixels();
  // The area is passed on every call, so changes of size and of device pixel ratio both reach the
  // zoom.
  zoom_.setView(area.width(), area.height());
  layout_ = zoom_.layout();
  const std::pair<QScrollBar*, const ScrollBarSetting*> bars[] = {{hBar_, &layout_.horizontal},
                                                                  {vBar_, &layout_.vertical}};
  for (const auto& [bar, setting] : bars) {
    // Blocking keeps setValue from emitting valueChanged, which would call scrolled() and zoomed()
    // again in a loop.
    const QSignalBlocker quiet(bar);
    bar->setRange(0, setting->maximum);
    bar->setPageStep(setting->pageStep);
    bar->setSingleStep(setting->singleStep);
    bar->setValue(setting->value);
    bar->setEnabled(setting->enabled);
  }
  // Holds the picture's top left corner in device pixels; the canvas divides it by the ratio when
  // painting.
  position_ = {layout_.left, layout_.top};
  canvas_->update();
  // With no picture, the zoom text sent is empty.
  emit zoomChanged(picture_.isNull() ? QString() : QString::fromStdString(zoom_.text()));
}

void PreviewViewer::scrolled() {
  // Both bar values are passed on, even when only one bar moved.
  zoom_.scrollTo(hBar_->value(), vBar_->value());
  zoomed();
}

void PreviewViewer::hoverAt(QPointF logicalPosition) {
  if (picture_.isNull()) return;
  const QPointF device = logicalPosition * canvas_->devicePixelRatioF();
  int x = 0, y = 0;
  // Nothing is reported when the pointer is off the picture.
  if (!zoom_.pictureAt(device.x(), device.y(), x, y)) return;
  // The readout uses picture_ itself, not the overlay or the source frame, even while those are
  // shown.
  const QRgb c = picture_.pixel(x, y);
  emit pixelHovered(QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)));
}

void PreviewViewer::wheelAt(QPointF logicalPosition, int angle) {
  if (picture_.isNull()) return;
  // A notch is 120; finer wheels add up to one.
  wheelAngle_ += angle;
  // Integer division truncates toward zero. Example: touchpad events of 40 give 0 steps twice,
  // then 1 step at 120 with nothing left over; -200 gives -1 step and leaves -80.
  const int steps = wheelAngle_ / 120;
  wheelAngle_ -= steps * 120;
  if (steps == 0) return;
  const QPointF device = logicalPosition * canvas_->devicePixelRatioF();
  // The zoom centres on the pointer, given in device pixels.
  zoom_.zoomAt(steps, device.x(), device.y());
  zoomed();
}

void PreviewViewer::dragBy(QPointF logicalDistance) {
  // The drag distance is scaled to device pixels, as the zoom expects.
  const QPointF device = logicalDistance * canvas_->devicePixelRatioF();
  zoom_.panBy(device.x(), device.y());
  zoomed();
}
