/*
 * Paints the curve that curvePolyline computes from the shared CurveWeights over a light grid. On
 * mouse movement it shows curveReadoutText for the pointer's x as a tool tip. The weights are read
 * through a pointer the widget does not own, so they must outlive it.
 */
#include "frontend/ui/curve_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

CurvePlot::CurvePlot(const CurveWeights* weights, QWidget* parent) : QWidget(parent), weights_(weights) {
  // Tracking delivers move events without a pressed button, so the readout follows the bare
  // pointer.
  setMouseTracking(true);
  setMinimumSize(160, 80);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CurvePlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = width(), h = height();
  p.fillRect(rect(), Qt::white);
  p.setPen(QPen(QColor(238, 238, 238), 1));
  for (int k = 0; k <= 4; ++k) {
    // There are five lines each way. Vertical lines sit at quarters of the width, and horizontal
    // ones rise from the bottom to 95 % of the height; for example, h 110 and k 4 give y = 110 -
    // 104.5 = 5.5.
    const double x = w * k / 4, y = h - h * (k / 4.0) * 0.95;
    p.drawLine(QPointF(x, 0), QPointF(x, h));
    p.drawLine(QPointF(0, y), QPointF(w, y));
  }
  const std::vector<PlotPoint> points = curvePolyline(*weights_, w, h);
  // front() requires curvePolyline to return at least one point.
  QPainterPath path(QPointF(points.front().x, points.front().y));
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
  p.setPen(QPen(QColor(170, 0, 0), 2));
  p.drawPath(path);
  p.setPen(palette().color(QPalette::Mid));
  // Shrinking by one pixel keeps the border's right and bottom edges inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CurvePlot::mouseMoveEvent(QMouseEvent* event) {
  const QString text =
      QString::fromStdString(curveReadoutText(*weights_, event->position().x(), width()));
  setToolTip(text);
  QToolTip::showText(event->globalPosition().toPoint(), text, this);
}
