// One slider of the options dialog with its label and value field, built
// from the slider table. The row reports the user's moves and the release
// of the mouse (also after a click on the groove); values set from code
// report nothing. A number typed into the value field (Return, which
// stays in the field, or leaving it) is reported too; what is wrong with it shows as a red note in the
// field's tool tip until the next good number.
#pragma once

#include <functional>

#include <QObject>

#include "frontend/options_dialog/option_sliders.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;

class SliderRow : public QObject {
  Q_OBJECT

 public:
  // Adds label, slider and (when withValueField) value field to row of grid.
  SliderRow(OptionSlider slider, QGridLayout* grid, int row, bool withValueField, QObject* parent);

  std::function<void(OptionSlider, int)> onMoved;
  std::function<void(OptionSlider)> onReleased;
  // The text typed into the value field, when the user changed it.
  std::function<void(OptionSlider, const QString&)> onTyped;

  void show(int value, const QString& text);
  void setEnabled(bool enabled);
  QSlider* slider() const { return slider_; }
  QLineEdit* valueField() const { return value_; }
  QLabel* label() const { return label_; }
  // Shows note (empty: none) on the value field; the field keeps its tip.
  void showNote(const QString& note);
  QString note() const { return note_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void commitTyped();

  OptionSlider id_;
  QLabel* label_;
  QSlider* slider_;
  QLineEdit* value_ = nullptr;
  QString toolTip_;
  QString note_;
};
