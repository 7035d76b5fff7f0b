// The File menu's "Save Settings..." and "Load Settings..." commands. The
// window program supplies the file dialogs; message boxes and log lines go
// through gui_services.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

class cOrvaneSettings;

struct FileDialogRequest {
  std::string title;          // "Save Settings File" / "Open Settings File"
  std::string fileName;       // initial file name (empty)
  std::string initialFolder;  // the program's data folder
  std::string filter;         // "Settings File (*.tft)|*.tft"
  bool fileMustExist = false;
  size_t maxFileNameLength = 0;  // 0: no limit of its own
};

class iFileDialogs {
 public:
  virtual ~iFileDialogs() = default;
  // The chosen full file name, or std::nullopt when the user cancelled.
  // Other failures throw cAppError.
  virtual std::optional<std::string> showSave(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> showOpen(const FileDialogRequest& request) = 0;
  // An open dialog with multiple selection: the chosen full file names in
  // the order the dialog gives them, or std::nullopt when the user
  // cancelled. Without a dialog of its own it offers a single file.
  virtual std::optional<std::vector<std::string>> showOpenMany(const FileDialogRequest& request) {
    std::optional<std::string> one = showOpen(request);
    if (!one) return std::nullopt;
    return std::vector<std::string>{*one};
  }
};

// Save dialog, then settings.saveToDisk(name) when a name was chosen (used as
// typed, no extension added). Returns true when a file was written.
bool saveSettings(cOrvaneSettings& settings, iFileDialogs& dialogs);
// Open dialog, then settings.readFromDisk(name). Returns true when a file was read.
bool loadSettings(cOrvaneSettings& settings, iFileDialogs& dialogs);
