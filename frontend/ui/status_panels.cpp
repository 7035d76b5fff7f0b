#include "frontend/ui/status_panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include "frontend/ui/qt_hooks.h"

StatusPanels::StatusPanels(QStatusBar* bar) {
  auto* first = new QWidget(bar);
  first->setObjectName(QStringLiteral("status"));
  panel1_ = new QLabel(first);
  progress_ = new QProgressBar(first);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->setMaximumHeight(panel1_->sizeHint().height());
  auto* layout = new QHBoxLayout(first);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->addWidget(panel1_, 1);
  layout->addWidget(progress_, 1);
  panel2_ = new QLabel(bar);
  panel2_->setObjectName(QStringLiteral("status2"));
  bar->addWidget(first, 1);
  bar->addWidget(panel2_, 1);
  hide();
}

void StatusPanels::setPanelText(int panel, const std::string& text) {
  (panel == 2 ? panel2_ : panel1_)->setText(toQt(text));
}

void StatusPanels::show(int value) {
  progress_->setValue(value);
  panel1_->setVisible(false);
  progress_->setVisible(true);
}

void StatusPanels::hide() {
  progress_->setValue(0);
  progress_->setVisible(false);
  panel1_->setVisible(true);
}
