/*
 * Both commands fill a FileDialogRequest, show the dialog through iFileDialogs and hand the chosen
 * name to cOrvaneSettings, returning its result. A cancel is logged with the cancel error's
 * description and returns false. A cAppError thrown by the dialog, or by saving or loading, is
 * shown in a message box instead of propagating, and the command returns false.
 */
#include "frontend/model/settings_commands.h"

#include "frontend/model/orvane_settings.h"
#include "frontend/util/app_error.h"
#include "frontend/util/gui_services.h"

namespace {

const char* const SETTINGS_FILTER = "Settings File (*.tft)|*.tft";

void reportCancel() { debugLog(errorDescription(ERR_CANCEL)); }

}  // namespace

bool saveSettings(cOrvaneSettings& settings, iFileDialogs& dialogs) {
  try {
    FileDialogRequest request;
    request.title = "Save Settings File";
    request.initialFolder = cOrvaneSettings::getAppDataSubFolder(true);
    request.filter = SETTINGS_FILTER;
    std::optional<std::string> name = dialogs.showSave(request);
    if (!name) {
      reportCancel();
      return false;
    }
    // A chosen name that is empty gives false without a log line.
    if (name->empty()) return false;
    return settings.saveToDisk(*name);
  } catch (const cAppError& e) {
    // The caption carries the error number, and false is returned after the box.
    showMessageBox(e.description(), "saveSettings Error: " + std::to_string(e.number()), MsgBoxIcon::None);
  }
  return false;
}

bool loadSettings(cOrvaneSettings& settings, iFileDialogs& dialogs) {
  try {
    FileDialogRequest request;
    request.title = "Open Settings File";
    request.initialFolder = cOrvaneSettings::getAppDataSubFolder(true);
    request.filter = SETTINGS_FILTER;
    request.fileMustExist = true;
    // Only the open dialog sets a length limit; the save dialog keeps 0.
    request.maxFileNameLength = 8192;
    std::optional<std::string> name = dialogs.showOpen(request);
    if (!name) {
      reportCancel();
      return false;
    }
    if (name->empty()) return false;
    return settings.readFromDisk(*name);
  } catch (const cAppError& e) {
    showMessageBox(e.description(), "loadSettings Error: " + std::to_string(e.number()), MsgBoxIcon::None);
  }
  return false;
}
