// The core's file dialogs (settings files, images, output names) as Qt
// file dialogs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "frontend/config/settings_commands.h"

// "Desc|*.a;*.b|All Files|*.*" becomes Qt's "Desc (*.a *.b);;All Files (*)".
// Brackets that end a description are replaced by the real patterns.
QString qtFilterFromPipes(const std::string& filter);

class QtFileDialogs : public FileDialogs {
 public:
  std::optional<std::string> showSave(const FileDialogRequest& request) override;
  std::optional<SaveDialogAnswer> showSaveWithType(const FileDialogRequest& request) override;
  std::optional<std::string> showOpen(const FileDialogRequest& request) override;
  std::optional<std::vector<std::string>> showOpenMany(const FileDialogRequest& request) override;
};
