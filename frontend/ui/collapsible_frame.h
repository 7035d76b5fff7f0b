// A frame of the options dialog's right column that collapses to its
// caption bar: a light blue caption (grey under the mouse) with an arrow;
// a click on either toggles the frame.
#pragma once

#include <QFrame>

class QLabel;

class CollapsibleFrame : public QFrame {
  Q_OBJECT

 public:
  CollapsibleFrame(const QString& caption, QWidget* parent = nullptr);

  // The frame's controls go into body().
  QWidget* body() const { return body_; }
  bool isCollapsed() const { return collapsed_; }
  void setCollapsed(bool collapsed);
  void toggle() { setCollapsed(!collapsed_); }
  // Heights in both states, for arranging the column.
  int expandedHeight() const;
  int collapsedHeight() const;
  QLabel* caption() const { return caption_; }
  QLabel* arrow() const { return arrow_; }
  // A double click anywhere on the frame toggles it too.
  void setToggleOnDoubleClick(bool on) { toggleOnDoubleClick_ = on; }
  // Enables the controls; the caption stays usable.
  void setBodyEnabled(bool enabled);

 signals:
  void toggled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void paintCaption(bool hover);

  QLabel* arrow_;
  QLabel* caption_;
  QWidget* bar_;
  QWidget* body_;
  bool collapsed_ = false;
  bool toggleOnDoubleClick_ = false;
};
