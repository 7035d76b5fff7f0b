// The File menu's "Save Settings..." and "Load Settings..." commands. The
// window program supplies the file dialogs; message boxes and log lines go
// through gui_services.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

class OrvaneSettings;

struct FileDialogRequest {
  std::string title;          // "Save Settings File" / "Open Settings File"
  std::string fileName;       // initial file name (empty)
  std::string initialFolder;  // the program's data folder
  std::string filter;         // "Settings File (*.tft)|*.tft"
  bool fileMustExist = false;
  size_t maxFileNameLength = 0;  // 0: no limit of its own
};

// A save dialog's answer with the file type the user picked.
struct SaveDialogAnswer {
  std::string name;
  int filterIndex = -1;  // 0-based entry of the request's filter; -1 when unknown
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen full file name, or std::nullopt when the user cancelled.
  // Other failures throw AppError.
  virtual std::optional<std::string> showSave(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> showOpen(const FileDialogRequest& request) = 0;
  // A save dialog that also tells which filter entry was chosen. Without a
  // dialog of its own the type is unknown.
  virtual std::optional<SaveDialogAnswer> showSaveWithType(const FileDialogRequest& request) {
    std::optional<std::string> name = showSave(request);
    if (!name) return std::nullopt;
    return SaveDialogAnswer{*name, -1};
  }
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
bool saveSettings(OrvaneSettings& settings, FileDialogs& dialogs);
// Open dialog, then settings.readFromDisk(name). Returns true when a file was read.
bool loadSettings(OrvaneSettings& settings, FileDialogs& dialogs);
