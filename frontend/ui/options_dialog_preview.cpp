// The options dialog's preview frame: its buttons, the viewer, the status
// panels, the histogram and the ghost mask, bound to the preview controller.
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <utility>

#include "frontend/config/orvane_config.h"
#include "frontend/options_dialog/histogram.h"
#include "frontend/ui/console_window.h"
#include "frontend/ui/levels_widget.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/preview_viewer.h"
#include "frontend/ui/qt_hooks.h"

// The options dialog's preview frame: its buttons, the viewer, the status
// panels and the histogram, bound to the preview controller.
void OptionsDialog::bindPreview() {
  // The preview controller drives this dialog through its PreviewView side and reads the dialog's
  // state through the callbacks set below. std::exchange reads historyAfterPreview_ and resets it
  // to false in one step, so a finished preview updates the history buttons only once, and only
  // when it was started from the Preview button.
  preview_ = std::make_unique<PreviewController>(controller_, static_cast<PreviewView&>(*this), dispatcher_);
  preview_->runGoing = [this] { return runGoing_; };
  preview_->onFinished = [this](bool) { previewEnded(std::exchange(historyAfterPreview_, false)); };
  // Previews the options controller asks for start without clearing the cache, without details and
  // as not coming from the button, so their end leaves the history buttons to other calls.
  controller_.setPreviewRequest([this] { startPreview(false, false, false); });

  // Ctrl-click clears the cache first, Shift-click asks for the engine's details.
  connect(w_.previewButton, &QPushButton::clicked, this, [this] {
    // The modifiers are read when the click arrives, so keys pressed or released later do not
    // change this preview.
    const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
    startPreview(keys.testFlag(Qt::ControlModifier), keys.testFlag(Qt::ShiftModifier), true);
  });
  connect(w_.backButton, &QPushButton::clicked, this, [this] {
    // The buttons step through the history and then have the controller decide again whether each
    // direction is still available.
    preview_->showPreviousPreview();
    preview_->updateHistoryButtons();
  });
  connect(w_.forwardButton, &QPushButton::clicked, this, [this] {
    preview_->showNextPreview();
    preview_->updateHistoryButtons();
  });
  // The two actions only step through the history; unlike the buttons above, they do not recompute
  // the buttons' enabled state.
  connect(previous_, &QAction::triggered, this, [this] { preview_->showPreviousPreview(); });
  connect(next_, &QAction::triggered, this, [this] { preview_->showNextPreview(); });

  // Button ids come from buildPreview: 0 is Small/Fast and 1 is Full/Slow, stored as they are.
  connect(w_.previewMode, &QButtonGroup::idClicked, this,
          [this](int id) { controller_.editableState().previewMode = id; });
  connect(w_.showConsole, &QCheckBox::clicked, this,
          [this](bool on) { controller_.editableState().showPreviewConsole = on; });
  // Each box only triggers a redraw; drawLevelsCurve takes the channel flags from the controller's
  // state, not from the boxes.
  for (size_t i = 0; i < w_.channels.size(); ++i)
    connect(w_.channels[i], &QCheckBox::clicked, this, [this] { drawLevelsCurve(); });
  connect(w_.viewer, &PreviewViewer::pixelHovered, this,
          [this](const QString& rgb) { statusPanel(QStringLiteral("color"))->setText(rgb); });
  connect(w_.viewer, &PreviewViewer::zoomChanged, this,
          [this](const QString& text) { statusPanel(QStringLiteral("zoom"))->setText(text); });
  connect(w_.viewer, &PreviewViewer::stopRequested, this, [this] { preview_->stop(); });
  // The dialog watches the status panel so that eventFilter can react to a left click on it.
  statusPanel(QStringLiteral("status"))->installEventFilter(this);
  // Both history buttons start disabled until the controller reports history to step through.
  setHistoryButtons(false, false);
  bindGhostMask();
  bindBeforeChoice();
}

void OptionsDialog::attachConsole(ConsoleWindow* console) {
  // A null console gives no buffer, a showConsole that does nothing and a consoleVisible that
  // always answers false.
  preview_->console = console ? &console->buffer() : nullptr;
  preview_->showConsole = [console] {
    if (console) console->showEx();
  };
  preview_->consoleVisible = [console] { return console && console->isVisible(); };
}

void OptionsDialog::startPreview(bool clearCacheFirst, bool verbose, bool fromButton) {
  // True means a preview is now running and will end through onFinished, which hands the stored
  // flag to previewEnded; false means nothing was started, so the end is handled here at once.
  if (preview_->generatePreview(clearCacheFirst, verbose)) {
    historyAfterPreview_ = fromButton;
    return;
  }
  previewEnded(fromButton);
}

void OptionsDialog::previewEnded(bool updateHistory) {
  // The slider is given back its earlier enabled state only once no preview runs any more; a
  // preview still running keeps it locked.
  if (lockedSlider_ && !preview_->running()) {
    lockedSlider_->first->setEnabled(lockedSlider_->second);
    lockedSlider_.reset();
  }
  // The file check boxes show the model again, after a failure too.
  refresh();
  if (updateHistory) preview_->updateHistoryButtons();
  emit previewFinished();  // the dialog shows the preview's end in full
  // An OK or Cancel held back while a preview ran is carried out here, once the preview has
  // stopped.
  if (pendingClose_ && !preview_->running()) {
    const int result = *pendingClose_;
    pendingClose_.reset();
    // Closing deletes the dialog later, once this handler has returned.
    QMetaObject::invokeMethod(this, result == QDialog::Accepted ? &OptionsDialog::accept : &OptionsDialog::reject,
                              Qt::QueuedConnection);
  }
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release on the status panel shows the captured output; the event is still
  // passed to QDialog, so nothing is consumed here.
  if (event->type() == QEvent::MouseButtonRelease && watched == statusPanel(QStringLiteral("status")) &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    preview_->showStdoutOnConsole();
  return QDialog::eventFilter(watched, event);
}

void OptionsDialog::drawLevelsCurve() {
  LevelsWidget* levels = w_.levelsWidget;
  // Indices 0 to 3 are Red, Green, Blue and RGB, in the order buildLevelsFrame creates the boxes.
  const std::array<bool, 4>& channels = controller_.state().levelsChannels;
  levels->setChannels(channels);
  const QImage& picture = w_.viewer->picture();
  // With no picture, or with all four channels off, the histogram is cleared and nothing is
  // counted.
  if (picture.isNull() || (!channels[0] && !channels[1] && !channels[2] && !channels[3])) {
    levels->clearHistogram();
    return;
  }
  levels->setCalculating(true);
  // The count runs in this call, between the two setCalculating calls, and receives the row stride
  // along with width and height.
  const Histogram counts = countHistogram(
      {picture.constBits(), picture.width(), picture.height(), static_cast<size_t>(picture.bytesPerLine())});
  levels->setCalculating(false);
  levels->setHistogram(counts);
}

PreviewArea OptionsDialog::previewArea() const {
  const QSize area = w_.viewer->areaInDevicePixels();
  return {area.width(), area.height()};
}

void OptionsDialog::setStatusPanels(const std::string& status, const std::string& misc) {
  statusPanel(QStringLiteral("status"))->setText(QString::fromStdString(status));
  statusPanel(QStringLiteral("misc"))->setText(QString::fromStdString(misc));
}

bool OptionsDialog::showPicture(const std::string& path) {
  // The histogram and the ghost mask are redrawn whether or not loading succeeded; the load result
  // is returned only afterwards.
  const bool shown = w_.viewer->loadPicture(QString::fromStdString(path));
  drawLevelsCurve();
  showGhostMask();
  return shown;
}

void OptionsDialog::clearPicture() {
  w_.viewer->clearPicture();
  drawLevelsCurve();
  showGhostMask();
}

void OptionsDialog::showSettings() {
  refresh();
  preview_->updateHistoryButtons();
}

void OptionsDialog::setHistoryButtons(bool backEnabled, bool forwardEnabled) {
  w_.backButton->setEnabled(backEnabled);
  w_.forwardButton->setEnabled(forwardEnabled);
}

void OptionsDialog::setRunGoing(bool going) {
  runGoing_ = going;
  // While a run goes, the presets and Preview are disabled and both history buttons are off; when
  // it ends, the controller decides the history buttons again.
  for (QAbstractButton* b : w_.preset->buttons()) b->setEnabled(!going);
  w_.previewButton->setEnabled(!going);
  if (going)
    setHistoryButtons(false, false);
  else
    preview_->updateHistoryButtons();
}

void OptionsDialog::setPreviewRunning(bool running) {
  w_.viewer->setBusy(running);
  // The order back, Preview, forward must match the slots of lockedButtons_: the enabled states
  // saved when a preview starts are given back by index when it ends.
  QPushButton* const buttons[] = {w_.backButton, w_.previewButton, w_.forwardButton};
  for (size_t i = 0; i < lockedButtons_.size(); ++i) {
    if (running) {
      lockedButtons_[i] = buttons[i]->isEnabled();
      buttons[i]->setEnabled(false);
    } else {
      buttons[i]->setEnabled(lockedButtons_[i]);
    }
  }
  // Restoring the saved states would re-enable buttons that a run started during the preview needs
  // to keep disabled, so setRunGoing disables them again.
  if (!running && runGoing_) setRunGoing(true);  // a run that started during the preview
}

// The preview's "Show ghost mask" box, bound to the preview controller's
// ghost mask: the box's state and tool tip, and the viewer's red tint.
void OptionsDialog::bindGhostMask() {
  connect(w_.showGhostMask, &QCheckBox::clicked, this, [this](bool on) {
    // Only a user click gets here; the programmatic setChecked in showGhostMask runs with signals
    // blocked.
    preview_->ghostMask().setWanted(on);
    showGhostMask();
  });
  showGhostMask();
}

void OptionsDialog::showGhostMask() {
  const GhostMaskOverlay& mask = preview_->ghostMask();
  const QImage& picture = w_.viewer->picture();
  // The box can be used only when the mask is enabled and a picture is shown, and it is ticked
  // only if it can also be used.
  const bool usable = mask.enabled() && !picture.isNull();
  QCheckBox* box = w_.showGhostMask;
  box->setEnabled(usable);
  {
    const QSignalBlocker quiet(box);
    box->setChecked(usable && mask.checked());
  }
  // A picture that could not be decoded has nothing to tint either.
  box->setToolTip(QString::fromStdString(picture.isNull() ? GhostMaskOverlay::toolTipFor(GhostMaskState::NoPicture)
                                                                 : mask.toolTip()));
  QImage tinted;
  if (box->isChecked()) {
    // The tint is drawn into a copy, so the viewer's own picture stays unchanged; a failed tint or
    // an unticked box hands the viewer an empty overlay, which clears it.
    tinted = picture.copy();
    if (!mask.tint({tinted.bits(), tinted.width(), tinted.height(), static_cast<size_t>(tinted.bytesPerLine())}))
      tinted = QImage();
  }
  w_.viewer->setOverlay(tinted);
}

// The arrow of "Before" picks the source image it shows: the first image
// checked for the preview, or one the user names.
void OptionsDialog::bindBeforeChoice() {
  QToolButton* before = w_.viewer->beforeButton();
  auto* menu = new QMenu(before);
  before->setMenu(menu);
  before->setPopupMode(QToolButton::MenuButtonPopup);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    // The menu is rebuilt each time it opens, so it lists the image files as they are at that
    // moment.
    menu->clear();
    // clear() removes actions, but the previous QActionGroup is a child of the menu and stays, so
    // it is deleted here to keep a single group per opening.
    qDeleteAll(menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    auto* group = new QActionGroup(menu);
    const auto add = [&](const QString& text, const std::string& choice) {
      QAction* a = menu->addAction(text);
      a->setCheckable(true);
      a->setChecked(choice == beforeChoice_);
      group->addAction(a);
      // choice is captured by value because the action outlives this call; picking an entry also
      // checks the Before button and tells the viewer to reload.
      connect(a, &QAction::triggered, this, [this, choice] {
        beforeChoice_ = choice;
        w_.viewer->beforeButton()->setChecked(true);
        w_.viewer->beforeChanged();
      });
    };
    // The empty choice stands for the first checked image and is ticked whenever beforeChoice_ is
    // empty.
    add(QStringLiteral("First checked image"), std::string());
    menu->addSeparator();
    for (const ImageFile& f : controller_.config()->imageFiles)
      add(QFileInfo(QString::fromStdString(f.filename)).fileName(), f.filename);
  });
  w_.viewer->beforeSource = [this] { return beforeSourcePath(); };
}

QString OptionsDialog::beforeSourcePath() const {
  const auto& files = controller_.config()->imageFiles;
  // A named choice wins only while that file is still in the list; otherwise the first checked
  // image is used.
  if (!beforeChoice_.empty()) {
    for (const ImageFile& f : files)
      if (f.filename == beforeChoice_) return QString::fromStdString(f.filename);
  }
  const std::vector<bool>& checked = controller_.state().previewFiles;
  // Files beyond the end of previewFiles count as checked. Example: files A, B and C with
  // previewFiles {false, true} gives B; with {false, false} it gives C, because index 2 lies past
  // the end.
  for (size_t i = 0; i < files.size(); ++i)
    if (i >= checked.size() || checked[i]) return QString::fromStdString(files[i].filename);
  // With nothing checked the first file is used; an empty list gives an empty QString.
  return files.empty() ? QString() : QString::fromStdString(files.front().filename);
}
