#include "frontend/ui/options_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "frontend/options_dialog/collapsible_frames.h"
#include "frontend/config/orvane_config.h"
#include "frontend/util/window_fit.h"
#include "frontend/ui/collapsible_frame.h"
#include "frontend/ui/options_builders.h"
#include "frontend/ui/preview_viewer.h"

namespace {
}  // namespace

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Orvane Options"));
  setModal(false);
  setSizeGripEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 8, 0);
  tabs_ = new QTabWidget;
  tabs_->addTab(buildGeneralTab(w_, this, controller_), QStringLiteral("General Options/Preview"));
  tabs_->addTab(buildAdvancedTab(w_, this), QStringLiteral("Advanced Options"));
  layout->addWidget(tabs_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setDefault(true);
  for (QPushButton* b : {cancel, ok}) {
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Cancel")) + 40);
    buttons->addWidget(b);
  }
  connect(ok, &QPushButton::clicked, this, &OptionsDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &OptionsDialog::reject);
  layout->addLayout(buttons);

  statusBar_ = new QStatusBar;
  statusBar_->setSizeGripEnabled(true);
  for (const char* key : {"status", "misc", "color", "zoom"}) {
    auto* panel = new QLabel;
    panel->setObjectName(QString::fromLatin1(key));
    statusBar_->addWidget(panel, key[0] == 's' ? 1 : 0);
  }
  // The zoom panel keeps its width, so the others do not move as it changes.
  QLabel* zoom = statusPanel(QStringLiteral("zoom"));
  zoom->setToolTip(QStringLiteral("Zoom of the preview"));
  zoom->setContentsMargins(8, 0, 4, 0);
  zoom->setMinimumWidth(zoom->fontMetrics().horizontalAdvance(QStringLiteral("1600 % (fit)")) + 12);
  zoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(statusBar_);

  // Ctrl+B and Ctrl+F step through the preview history.
  previous_ = new QAction(QStringLiteral("Previous preview"), this);
  previous_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  next_ = new QAction(QStringLiteral("Next preview"), this);
  next_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  addAction(previous_);
  addAction(next_);

  bindWidgets();
  bindPreview();
  // Room for a preview worth looking at; fitted to smaller screens on load.
  resize(1180, 880);
  load(std::make_shared<OrvaneConfig>());
}

QLabel* OptionsDialog::statusPanel(const QString& key) const { return statusBar_->findChild<QLabel*>(key); }

void OptionsDialog::load(std::shared_ptr<OrvaneConfig> config) {
  controller_.open(std::move(config));
  buildPreviewChecks();
  refresh();
  preview_->updateHistoryButtons();
  restoreGeometryFromState();
  arrangeFrames();
}

// OK, Cancel and the close box wait for a running preview: the dialog is
// deleted when it closes, and the preview's click handler is still on the stack.
void OptionsDialog::accept() {
  if (preview_->running()) {
    pendingClose_ = QDialog::Accepted;
    return;
  }
  storeGeometryInState();
  controller_.writeConfig();
  emit optionsClosed();
  QDialog::accept();
}

void OptionsDialog::reject() {
  if (preview_->running()) {
    pendingClose_ = QDialog::Rejected;
    return;
  }
  QDialog::reject();
}

// Escape stops a running preview first; the zoom and "Before" keys work
// wherever the focus is, unless a box took them as text.
void OptionsDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && preview_->running()) {
    preview_->stop();
    return;
  }
  if (w_.viewer->handleKeyPress(event)) return;
  QDialog::keyPressEvent(event);
}

void OptionsDialog::keyReleaseEvent(QKeyEvent* event) {
  if (w_.viewer->handleKeyRelease(event)) return;
  QDialog::keyReleaseEvent(event);
}

void OptionsDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  arrangeFrames();
}

void OptionsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  preview_->setStatus("");
  arrangeFrames();
}

void OptionsDialog::arrangeFrames() {
  const std::array<CollapsibleFrame*, kCollapsibleFrameCount> frames = {w_.curveFrame, w_.focusFrame,
                                                                      w_.levelsFrame, w_.noiseFrame};
  // Measured on the tab page, as the frames' bottoms are compared with
  // its height.
  FrameColumn column;
  column.top = w_.rightColumn->y();
  column.spacing = w_.rightColumn->widget()->layout()->spacing();
  column.collapsedHeight = frames[0]->collapsedHeight();
  for (int i = 0; i < kCollapsibleFrameCount; ++i) column.expandedHeights[i] = frames[i]->expandedHeight();
  const int pageHeight = tabs_->widget(0)->height();
  const FrameFlags collapsed = arrangeCollapsibleFrames(controller_.state().fusionPreset, column, pageHeight);
  for (int i = 0; i < kCollapsibleFrameCount; ++i) frames[i]->setCollapsed(collapsed[i]);
}

void OptionsDialog::restoreGeometryFromState() {
  const WindowGeometry& g = controller_.state().window;
  if (g.state == 2) {
    setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  // A stored size from a larger screen, or the default size on a small
  // one, must not put OK and Cancel off the screen.
  const bool stored = g.width > 0 && g.height > 0;
  ScreenRect wanted{pos().x(), pos().y(), width(), height()};
  if (stored)
    wanted = {g.left, g.top, g.width, g.height};
  const QRect area = (parentWidget() != nullptr ? parentWidget()->screen() : screen())->availableGeometry();
  const ScreenRect fit = fitWindowToScreen(wanted, frameGeometry().width() - width(),
                                           frameGeometry().height() - height(),
                                           {area.x(), area.y(), area.width(), area.height()});
  resize(fit.width, fit.height);
  if (stored) move(fit.left, fit.top);
}

void OptionsDialog::storeGeometryInState() {
  WindowGeometry& g = controller_.editableState().window;
  const QRect r = isMaximized() ? normalGeometry() : frameGeometry();
  g = {r.width(), r.height(), r.x(), r.y(), isMaximized() ? 2 : (isMinimized() ? 1 : 0)};
}
