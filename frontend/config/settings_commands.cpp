/*
 * Runs the File menu's save and load settings commands. Each command builds a dialog request and
 * passes it, with a member pointer that picks the save or open dialog, to one shared runner. The
 * runner fills in the data folder and the .tft filter, shows the dialog, and hands the chosen name
 * to saveToDisk or readFromDisk.
 */
#include "frontend/config/settings_commands.h"

#include <functional>

#include "frontend/config/orvane_settings.h"
#include "frontend/util/app_error.h"
#include "frontend/util/gui_services.h"

namespace {

using ShowDialog = std::optional<std::string> (FileDialogs::*)(const FileDialogRequest&);

// Shows a settings-file dialog opening in the data folder and hands the
// chosen name to act. A cancel is only logged; other errors show a message
// box titled after the command.
bool runSettingsCommand(const char* command, FileDialogs& dialogs, ShowDialog show, FileDialogRequest request,
                        const std::function<bool(const std::string&)>& act) {
  try {
    request.initialFolder = OrvaneSettings::getAppDataSubFolder(true);
    request.filter = "Settings File (*.tft)|*.tft";
    // The member pointer calls showSave or showOpen on the caller's own dialogs object.
    std::optional<std::string> name = (dialogs.*show)(request);
    if (!name) {
      debugLog(errorDescription(AppErrorCode::Cancel));
      return false;
    }
    // An empty name counts as nothing chosen, so act is not called; otherwise the result is act's.
    return !name->empty() && act(*name);
  } catch (const AppError& e) {
    // This catches an AppError from the dialog or from act; the box title joins the command and
    // the error number.
    showMessageBox(e.description(), std::string(command) + " Error: " + std::to_string(e.number()));
  }
  return false;
}

}  // namespace

bool saveSettings(OrvaneSettings& settings, FileDialogs& dialogs) {
  FileDialogRequest request;
  request.title = "Save Settings File";
  return runSettingsCommand("saveSettings", dialogs, &FileDialogs::showSave, request,
                            [&](const std::string& name) { return settings.saveToDisk(name); });
}

bool loadSettings(OrvaneSettings& settings, FileDialogs& dialogs) {
  FileDialogRequest request;
  request.title = "Open Settings File";
  request.fileMustExist = true;
  request.maxFileNameLength = 8192;
  return runSettingsCommand("loadSettings", dialogs, &FileDialogs::showOpen, request,
                            [&](const std::string& name) { return settings.readFromDisk(name); });
}
