// The levels widget: the histogram area (drawn by the preview) over a scale
// line with the black, mid and white markers, which the user drags.
#pragma once

#include <array>

#include <QWidget>

#include "frontend/options_dialog/histogram.h"

class OptionsController;
class QLabel;
class QPainter;

class LevelsWidget : public QWidget {
  Q_OBJECT

 public:
  LevelsWidget(OptionsController* controller, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {241, kPlotHeight + kMarkerHeight + 6}; }
  // Marker i's rectangle in widget coordinates.
  QRect markerRect(int marker) const;
  // Where the scale starts and ends.
  int scaleLeft() const;
  int scaleRight() const;

  // The histogram of the preview picture, drawn for the checked channels
  // (Red, Green, Blue, RGB); an empty one leaves the plot blank.
  void setHistogram(const Histogram& histogram);
  void clearHistogram();
  void setChannels(const std::array<bool, 4>& channels);
  // Shows "Calculating..." while a histogram is counted.
  void setCalculating(bool calculating);
  bool hasHistogram() const { return hasHistogram_; }

  static constexpr int kPlotHeight = 73;
  static constexpr int kMarkerWidth = 9;
  static constexpr int kMarkerHeight = 8;

 signals:
  void markersChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  OptionsController* controller_;
  QLabel* calculating_;
  double grabOffset_ = 0;
  Histogram histogram_;
  bool hasHistogram_ = false;
  std::array<bool, 4> channels_{false, false, false, true};

  void drawHistogram(QPainter& painter, const QRect& plot) const;
};
