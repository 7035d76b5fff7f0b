// Shared set-up of the window tests: a temporary configuration folder, the
// engine of this build beside the "program", message boxes and file
// dialogs that never block, and small input images.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

#include "frontend/config/settings_commands.h"
#include "frontend/ui/main_window.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/util/program_paths.h"
#include "tests/frontend/hook_capture.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

// File dialogs that answer from a list instead of asking.
struct ScriptedDialogs : FileDialogs {
  std::vector<FileDialogRequest> requests;
  std::optional<std::vector<std::string>> openAnswer;
  std::optional<std::string> saveAnswer;
  int saveFilterIndex = -1;  // the file type chosen in a save dialog
  std::optional<std::string> showSave(const FileDialogRequest& r) override {
    requests.push_back(r);
    return saveAnswer;
  }
  std::optional<SaveDialogAnswer> showSaveWithType(const FileDialogRequest& r) override {
    requests.push_back(r);
    if (!saveAnswer) return std::nullopt;
    return SaveDialogAnswer{*saveAnswer, saveFilterIndex};
  }
  std::optional<std::string> showOpen(const FileDialogRequest& r) override {
    requests.push_back(r);
    if (!openAnswer || openAnswer->empty()) return std::nullopt;
    return openAnswer->front();
  }
  std::optional<std::vector<std::string>> showOpenMany(const FileDialogRequest& r) override {
    requests.push_back(r);
    return openAnswer;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : xdg_("XDG_CONFIG_HOME", home_.path()) {
    setProgramFolderOverride(ORVANE_BIN_DIR);
    window_ = std::make_unique<MainWindow>();
    window_->setFileDialogs(&dialogs_);
  }
  ~WindowTest() override {
    window_.reset();
    setProgramFolderOverride("");
  }

  // A small RGB TIFF; variant changes its brightness.
  std::string image(const std::string& name, int variant, int width = 48, int height = 32) {
    const std::string path = files_.file(name);
    testsupport::writeFile(path, metafix::rgbTiff(width, height, [variant](int x, int y) {
      return std::array<int, 3>{(x * 5 + variant * 40) % 256, (y * 7 + variant * 30) % 256, 50 + variant * 50};
    }));
    return path;
  }

  // The button whose caption (without its '&') is caption, or nullptr.
  QAbstractButton* button(const QString& caption) const {
    for (QAbstractButton* b : window_->findChildren<QAbstractButton*>())
      if (b->text().remove(QLatin1Char('&')) == caption) return b;
    return nullptr;
  }

  std::string programSettingsFile() const { return home_.path() + "/Orvane Pro/Orvane Pro.ini"; }

  testsupport::TempDir home_;
  testsupport::TempDir files_;
  ScopedEnv xdg_;
  MessageBoxCapture boxes_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<MainWindow> window_;
};
