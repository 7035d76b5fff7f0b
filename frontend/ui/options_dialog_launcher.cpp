#include "frontend/ui/options_dialog_launcher.h"

#include "frontend/ui/options_dialog.h"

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
