#include "frontend/ui/levels_widget.h"

#include <cmath>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include "frontend/model/options_controller.h"

namespace {
constexpr int kSideMargin = 6;  // room for half a marker at either end
}

LevelsWidget::LevelsWidget(OptionsController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setMinimumSize(160, sizeHint().height());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  calculating_ = new QLabel(QStringLiteral("Calculating..."), this);
  calculating_->hide();
}

int LevelsWidget::scaleLeft() const { return kSideMargin; }
int LevelsWidget::scaleRight() const { return width() - kSideMargin; }

void LevelsWidget::resizeEvent(QResizeEvent*) {
  controller_->setLevelsGeometry(scaleLeft(), scaleRight(), kMarkerWidth);
  calculating_->adjustSize();
  calculating_->move((width() - calculating_->width()) / 2, (kPlotHeight - calculating_->height()) / 2);
}

QRect LevelsWidget::markerRect(int marker) const {
  const int left = static_cast<int>(std::lround(controller_->markers().left(marker)));
  return QRect(left, kPlotHeight + 3, kMarkerWidth, kMarkerHeight);
}

void LevelsWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect plot(scaleLeft(), 0, scaleRight() - scaleLeft(), kPlotHeight);
  p.fillRect(plot, Qt::white);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(plot.adjusted(0, 0, -1, -1));
  p.setPen(QPen(palette().color(QPalette::WindowText), 1));
  p.drawLine(scaleLeft(), kPlotHeight + 1, scaleRight(), kPlotHeight + 1);
  const QColor fills[3] = {Qt::black, QColor(128, 128, 128), Qt::white};
  for (int i = 0; i < 3; ++i) {
    const QRectF r = markerRect(i);
    const QPolygonF tip({QPointF(r.center().x(), r.top()), r.bottomLeft(), r.bottomRight()});
    p.setBrush(fills[i]);
    p.setPen(QPen(Qt::black, 1));
    p.drawPolygon(tip);
  }
}

void LevelsWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The white marker is tested first: at the right end it lies over the others.
  for (int i : {2, 0, 1}) {
    if (markerRect(i).adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
      controller_->pressMarker(i);
      grabOffset_ = event->position().x() - controller_->markers().left(i);
      return;
    }
  }
}

void LevelsWidget::mouseMoveEvent(QMouseEvent* event) {
  const int marker = controller_->activeMarker();
  if (marker < 0 || !(event->buttons() & Qt::LeftButton)) return;
  controller_->dragMarker(event->position().x() - grabOffset_ - controller_->markers().left(marker));
  update();
  emit markersChanged();
}

void LevelsWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  controller_->releaseMarker();
  update();
  emit markersChanged();
}
