#include "frontend/ui/slider_row.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolTip>

SliderRow::SliderRow(OptionSlider slider, QGridLayout* grid, int row, bool withValueField, QObject* parent)
    : QObject(parent), id_(slider) {
  const OptionSliderInfo& sliderRow = sliderInfo(slider);
  label_ = new QLabel(QString::fromUtf8(sliderRow.label).trimmed());
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setRange(sliderRow.minimum, sliderRow.maximum);
  slider_->setSingleStep(sliderRow.smallChange);
  slider_->setPageStep(sliderRow.largeChange);
  slider_->setTickInterval(sliderRow.tickFrequency);
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setMinimumWidth(110);
  const QString tip = QString::fromUtf8(sliderRow.toolTip);
  slider_->setToolTip(tip);
  grid->addWidget(label_, row, 0);
  grid->addWidget(slider_, row, 1);
  if (withValueField) {
    value_ = new QLineEdit;
    value_->setToolTip(tip);
    value_->setFixedWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("-0.0000")) + 12);
    grid->addWidget(value_, row, 2);
    connect(value_, &QLineEdit::editingFinished, this, [this] { commitTyped(); });
    // Return takes the number and stays here: the dialog's default button
    // must not close the dialog on it.
    value_->installEventFilter(this);
  }
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    if (onMoved) onMoved(id_, v);
  });
  // The release event, not sliderReleased: a click on the groove moves the
  // slider without ever pressing its handle.
  slider_->installEventFilter(this);
}

void SliderRow::commitTyped() {
  // Only a changed text counts: leaving the field as shown moves nothing.
  if (!value_->isModified()) return;
  value_->setModified(false);
  if (onTyped) onTyped(id_, value_->text());
}

bool SliderRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == value_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      commitTyped();
      value_->selectAll();
      return true;
    }
  }
  if (watched == slider_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && onReleased) {
    // The press (handle drag or groove click) has already set the value.
    onReleased(id_);
  }
  return QObject::eventFilter(watched, event);
}

void SliderRow::show(int value, const QString& text) {
  const QSignalBlocker block(slider_);
  slider_->setValue(value);
  // A number being typed stays until the user is done with it.
  if (value_ && value_->text() != text && !(value_->hasFocus() && value_->isModified())) value_->setText(text);
}

void SliderRow::showNote(const QString& note) {
  if (!value_ || note == note_) return;
  if (note_.isEmpty()) toolTip_ = value_->toolTip();  // the tip without a note
  note_ = note;
  value_->setStyleSheet(note.isEmpty() ? QString() : QStringLiteral("QLineEdit { color: #b00000; }"));
  if (note.isEmpty()) {
    value_->setToolTip(toolTip_);
    return;
  }
  const QString tip = QStringLiteral("<span style=\"color:#b00000\">%1</span>").arg(note.toHtmlEscaped());
  value_->setToolTip(toolTip_.isEmpty() ? tip : tip + QStringLiteral("<br>") + toolTip_.toHtmlEscaped());
  if (value_->isVisible())
    QToolTip::showText(value_->mapToGlobal(QPoint(0, value_->height())), value_->toolTip(), value_);
}

void SliderRow::setEnabled(bool enabled) {
  label_->setEnabled(enabled);
  slider_->setEnabled(enabled);
  if (value_) value_->setEnabled(enabled);
}
