// Opening the options dialog from the main window, and the wiring between
// the two.
#include "frontend/ui/options_dialog_launcher.h"

#include "frontend/config/orvane_config.h"
#include "frontend/engine_client/engine_files.h"
#include "frontend/ui/main_window.h"
#include "frontend/ui/options_dialog.h"

OptionsDialog* OptionsDialogLauncher::dialog() const { return dialog_; }

OptionsDialogLauncher::OptionsDialogLauncher(QWidget* parentWindow)
    : QObject(parentWindow), parentWindow_(parentWindow) {}

OptionsDialog* OptionsDialogLauncher::show(std::shared_ptr<OrvaneConfig> config) {
  if (!dialog_) {
    dialog_ = new OptionsDialog(parentWindow_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &OptionsDialog::optionsClosed, this, [this] {
      if (onAccepted && dialog_) onAccepted(dialog_->controller().config());
    });
  }
  dialog_->load(std::move(config));
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
  return dialog_;
}

OptionsDialogLauncher* connectOptionsDialog(MainWindow& window) {
  auto* launcher = new OptionsDialogLauncher(&window);
  window.optionsDialogOpener = [launcher](MainWindow& w, std::vector<ImageFile> files) {
    std::shared_ptr<OrvaneConfig> config = w.config();
    config->imageFiles = std::move(files);
    OptionsDialog* dialog = launcher->show(config);
    dialog->attachConsole(&w.console());
    dialog->setRunGoing(w.isRunning());
    // A Ctrl-click on "Preview" removes the batch's cache files first.
    dialog->preview().clearCache = [dialog](const std::vector<ImageFile>& images) {
      clearCache("", images, dialog->preview().enginePath);
    };
  };
  window.optionsDialogVisible = [launcher] { return launcher->dialog() && launcher->dialog()->isVisible(); };
  window.runStateChanged = [launcher](bool running) {
    if (launcher->dialog()) launcher->dialog()->setRunGoing(running);
  };
  window.previewRunning = [launcher] { return launcher->dialog() && launcher->dialog()->preview().running(); };
  window.stopPreview = [launcher] {
    if (launcher->dialog()) launcher->dialog()->preview().stopAndWait();
  };
  // The dialog edits the window's own configuration, unless the user
  // stepped through the preview history: then it edits a copy of an
  // earlier preview's settings. Either way OK makes it the current one.
  launcher->onAccepted = [&window](const std::shared_ptr<OrvaneConfig>& config) {
    window.optionsDialogClosed(config);
  };
  return launcher;
}
