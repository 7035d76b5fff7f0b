// What the preview controller needs from the options dialog's preview area.
#pragma once

#include <string>

#include "frontend/config/engine_command.h"

class PreviewView {
 public:
  virtual ~PreviewView() = default;
  // Size of the viewer's visible area in device pixels.
  virtual PreviewArea previewArea() const = 0;
  // The status bar panels "status" and "misc".
  virtual void setStatusPanels(const std::string& status, const std::string& misc) = 0;
  // Decodes the picture and shows it fitted to the viewer (or at the zoom
  // and place of the last picture of its size, as ViewerZoom keeps them),
  // with its histogram in the levels widget; false when it cannot be read
  // (the viewer is then empty).
  virtual bool showPicture(const std::string& path) = 0;
  virtual void clearPicture() = 0;
  // The dialog shows the controls' values again (a history step).
  virtual void showSettings() = 0;
  virtual void setHistoryButtons(bool backEnabled, bool forwardEnabled) = 0;
  // The preview buttons are locked while a preview runs.
  virtual void setPreviewRunning(bool running) = 0;
};
