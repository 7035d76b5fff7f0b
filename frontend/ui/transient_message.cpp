#include "frontend/ui/transient_message.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frontend/util/gui_services.h"

TransientMessage::TransientMessage(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowDoesNotAcceptFocus), label_(new QLabel(this)) {
  setWindowTitle(QString::fromLatin1(APP_TITLE));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::NoTextInteraction);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setFocusPolicy(Qt::NoFocus);
  connect(ok, &QPushButton::clicked, this, &QWidget::hide);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_, 1);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  setMinimumSize(380, 160);
}

void TransientMessage::showMessage(const QString& text) {
  label_->setText(text);
  show();
  // The work that the notice announces holds the event loop up: the new
  // text is painted now, not when the loop next gets a turn.
  repaint();
}

void TransientMessage::hideMessage() { hide(); }

QString TransientMessage::message() const { return label_->text(); }
