#include "frontend/ui/transient_message.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frontend/ui/qt_hooks.h"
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
  pump(6);
  show();
  pump(9);
}

void TransientMessage::hideMessage() {
  hide();
  pump(9);
}

QString TransientMessage::message() const { return label_->text(); }

void TransientMessage::pump(int turns) {
  for (int i = 0; i < turns; ++i) pumpQtEvents();
}
