/*
 * A frame whose caption bar (an arrow and a bold caption) sits over a body widget; collapsing
 * hides the body and turns the arrow. The frame filters events on the bar and both labels.
 * Entering a label shades the bar, leaving any of them restores it, and a left-button release on a
 * label toggles the frame and emits toggled. The heights of both states come from margins, spacing
 * and size hints.
 */
#include "frontend/ui/collapsible_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
const char* const kToggleTip = "Click to Expand/Collapse Frame";
}

CollapsibleFrame::CollapsibleFrame(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  outer->setSpacing(2);

  bar_ = new QWidget;
  // Without auto fill, the Window colour that paintCaption sets would not be painted.
  bar_->setAutoFillBackground(true);
  auto* barLayout = new QHBoxLayout(bar_);
  barLayout->setContentsMargins(4, 2, 4, 2);
  arrow_ = new QLabel;
  caption_ = new QLabel(caption);
  QFont bold = caption_->font();
  bold.setBold(true);
  caption_->setFont(bold);
  for (QLabel* l : {arrow_, caption_}) {
    l->setToolTip(QString::fromLatin1(kToggleTip));
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
  }
  bar_->installEventFilter(this);
  barLayout->addWidget(arrow_);
  barLayout->addWidget(caption_, 1);
  outer->addWidget(bar_);

  body_ = new QWidget;
  outer->addWidget(body_);
  paintCaption(false);
  setCollapsed(false);
}

void CollapsibleFrame::paintCaption(bool hover) {
  QPalette p = bar_->palette();
  p.setColor(QPalette::Window, hover ? QColor(224, 224, 224) : QColor(192, 192, 255));
  bar_->setPalette(p);
}

void CollapsibleFrame::setCollapsed(bool collapsed) {
  collapsed_ = collapsed;
  body_->setVisible(!collapsed);
  arrow_->setText(collapsed ? QStringLiteral("\u25B6") : QStringLiteral("\u25BC"));
  // The fixed vertical policy makes the frame's height follow its size hint, which shrinks or
  // grows as the body is hidden or shown.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int CollapsibleFrame::collapsedHeight() const {
  // The frame's contents margins and the layout's 2-pixel margins surround the bar. For example, a
  // bar hint of 20 and frame margins of 1 give 20 + (1 + 2) + (1 + 2) = 26.
  const QMargins m = contentsMargins() + layout()->contentsMargins();
  return bar_->sizeHint().height() + m.top() + m.bottom();
}

int CollapsibleFrame::expandedHeight() const {
  // Adds the layout spacing of 2 between the bar and the body, plus the body's hint.
  return collapsedHeight() + layout()->spacing() + body_->sizeHint().height();
}

void CollapsibleFrame::mouseDoubleClickEvent(QMouseEvent* event) {
  // With double-click toggling off, the event goes to the base class unchanged.
  if (!toggleOnDoubleClick_) return QFrame::mouseDoubleClickEvent(event);
  toggle();
  emit toggled();
}

void CollapsibleFrame::setBodyEnabled(bool enabled) { body_->setEnabled(enabled); }

bool CollapsibleFrame::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      // Only entering a label shades the bar, not entering the bar itself. Moving from a label
      // into the bar's free space raises Leave on the label and restores the normal colour.
      if (watched != bar_) paintCaption(true);
      break;
    case QEvent::Leave:
      paintCaption(false);
      break;
    case QEvent::MouseButtonRelease:
      if ((watched == caption_ || watched == arrow_) &&
          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        toggle();
        emit toggled();
        // Returning true consumes the release, so the label handles it no further.
        return true;
      }
      break;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}
