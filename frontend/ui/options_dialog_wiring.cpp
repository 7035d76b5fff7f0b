/*
 * Builds one launcher with the window as its parent and routes the window's open and visibility
 * callbacks through it; accepting the dialog hands the edited configuration to the list sync.
 */
#include "frontend/ui/options_dialog_wiring.h"

#include "frontend/model/orvane_config.h"
#include "frontend/process/list_check_sync.h"
#include "frontend/ui/main_window.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/options_dialog_launcher.h"

OptionsDialogLauncher* connectOptionsDialog(MainWindow& window) {
  auto* launcher = new OptionsDialogLauncher(&window);
  window.optionsDialogOpener = [launcher](MainWindow& w, std::vector<cFile> files) {
    std::shared_ptr<cOrvaneConfig> config = w.config();
    // The files replace cFileCol before show, so the dialog opens on this call's list.
    config->cFileCol = std::move(files);
    launcher->show(config);
  };
  window.optionsDialogVisible = [launcher] { return launcher->dialog() && launcher->dialog()->isVisible(); };
  // The dialog edits the window's own configuration, so OK only has the
  // list to update.
  launcher->onAccepted = [&window](const std::shared_ptr<cOrvaneConfig>& config) {
    syncListCheckMarks(*config, window.list());
  };
  return launcher;
}
