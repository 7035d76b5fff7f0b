// Small interfaces through which the batch logic reaches the main window:
// the status bar and the progress bar. Message boxes and the debug log go
// through the hooks of frontend/util/gui_services.h.
#pragma once

#include <string>

// The status bar with its keyed panels: 1 "status", 2 "status2".
class StatusBar {
 public:
  virtual ~StatusBar() = default;
  virtual int panelCount() const { return 2; }
  virtual void setPanelText(int panel, const std::string& text) = 0;
};

// The progress bar inside status panel 1 (range 0 to 100).
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void show(int value) = 0;
  virtual void hide() = 0;  // also sets the value to 0
};

// Milliseconds since system start (monotonic).
long long tickCountMs();
