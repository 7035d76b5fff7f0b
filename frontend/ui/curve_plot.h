// The exposure weight curve plot: grid, the curve of the controller's
// current sliders, and a tool tip reading the weight under the pointer.
#pragma once

#include <QWidget>

#include "frontend/options_dialog/exposure_curve_plot.h"

class CurvePlot : public QWidget {
  Q_OBJECT

 public:
  explicit CurvePlot(const CurveWeights* weights, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {256, 110}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  const CurveWeights* weights_;
};
