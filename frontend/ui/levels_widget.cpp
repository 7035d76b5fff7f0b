/*
 * Draws the histogram plot, the scale line and three triangular markers, and turns mouse input
 * into calls on the OptionsController, which holds the marker positions. On each resize it passes
 * the scale's ends and the marker width to the controller, so the markers follow the widget's
 * width. A press picks the marker under the pointer, and a move with the left button drags the
 * active marker. A release ends the drag. Moves and releases repaint the widget and emit
 * markersChanged.
 */
#include "frontend/ui/levels_widget.h"

#include <cmath>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include "frontend/options_dialog/options_controller.h"

namespace {
constexpr int kSideMargin = 6;  // room for half a marker at either end
}

LevelsWidget::LevelsWidget(OptionsController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  // The minimum height equals the hint, 73 + 8 + 6 = 87.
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
  // Centres the label over the plot area; for example, width 241 and an 80 x 16 label give (80,
  // 28).
  calculating_->move((width() - calculating_->width()) / 2, (kPlotHeight - calculating_->height()) / 2);
}

QRect LevelsWidget::markerRect(int marker) const {
  const int left = static_cast<int>(std::lround(controller_->markers().left(marker)));
  // Markers hang 3 pixels below the plot, under the scale line drawn at kPlotHeight + 1.
  return QRect(left, kPlotHeight + 3, kMarkerWidth, kMarkerHeight);
}

void LevelsWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect plot(scaleLeft(), 0, scaleRight() - scaleLeft(), kPlotHeight);
  p.fillRect(plot, Qt::white);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(plot.adjusted(0, 0, -1, -1));
  drawHistogram(p, plot);
  p.setPen(QPen(palette().color(QPalette::WindowText), 1));
  p.drawLine(scaleLeft(), kPlotHeight + 1, scaleRight(), kPlotHeight + 1);
  // Markers 0, 1 and 2 are filled black, grey and white.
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
    // The hit area is widened by 2 pixels on each side; for example, a marker whose left edge is
    // 100 takes presses from x 98 to 110.
    if (markerRect(i).adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
      controller_->pressMarker(i);
      // The offset keeps the pointer's grip point inside the marker, so the marker does not jump
      // to the pointer.
      grabOffset_ = event->position().x() - controller_->markers().left(i);
      return;
    }
  }
}

void LevelsWidget::mouseMoveEvent(QMouseEvent* event) {
  const int marker = controller_->activeMarker();
  // A negative active marker means no marker was pressed.
  if (marker < 0 || !(event->buttons() & Qt::LeftButton)) return;
  // The controller gets the step from the marker's current left edge. For example, grabbed 4
  // pixels in at left 100 with the pointer now at 110, the step is 110 - 4 - 100 = 6.
  controller_->dragMarker(event->position().x() - grabOffset_ - controller_->markers().left(marker));
  update();
  emit markersChanged();
}

void LevelsWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Called on every left release, whether or not a marker was pressed.
  controller_->releaseMarker();
  update();
  emit markersChanged();
}

void LevelsWidget::setHistogram(const Histogram& histogram) {
  histogram_ = histogram;
  hasHistogram_ = true;
  update();
}

void LevelsWidget::clearHistogram() {
  // The old counts stay, but the flag keeps them from being drawn.
  hasHistogram_ = false;
  update();
}

void LevelsWidget::setChannels(const std::array<bool, 4>& channels) {
  channels_ = channels;
  update();
}

void LevelsWidget::setCalculating(bool calculating) { calculating_->setVisible(calculating); }

void LevelsWidget::drawHistogram(QPainter& p, const QRect& plot) const {
  if (!hasHistogram_) return;
  // Luminance as grey bars first, then the colour channels as lines over them.
  struct Channel {
    int index;
    const Histogram::Counts* counts;
    QColor colour;
  };
  // Each index picks its check in channels_ (red, green, blue, RGB). Luminance comes first, so the
  // colour lines lie over its bars.
  const Channel order[] = {{3, &histogram_.luminance, QColor(136, 136, 136)},
                           {2, &histogram_.blue, QColor(0, 0, 255)},
                           {1, &histogram_.green, QColor(0, 255, 0)},
                           {0, &histogram_.red, QColor(255, 0, 0)}};
  p.save();
  p.setClipRect(plot);
  p.translate(plot.topLeft());
  for (const Channel& c : order) {
    if (!channels_[c.index]) continue;
    // Points are in plot coordinates, because the painter is translated to the plot's corner.
    const std::vector<HistogramPoint> points = histogramPoints(*c.counts, plot.width(), plot.height());
    p.setPen(QPen(c.colour, 2));
    if (c.index == 3) {
      // Luminance is drawn as vertical bars from the plot's bottom up to each point.
      for (const HistogramPoint& pt : points) p.drawLine(pt.x, plot.height(), pt.x, pt.y);
    } else {
      QPolygon line;
      // Each colour line starts at the plot's bottom-left corner.
      line << QPoint(0, plot.height());
      for (const HistogramPoint& pt : points) line << QPoint(pt.x, pt.y);
      p.drawPolyline(line);
    }
  }
  p.restore();
}
