// The main window's status bar: two text panels, the progress bar shown
// over panel 1 while a run reports progress. Implements the core's status
// and progress interfaces.
#pragma once

#include <QWidget>

#include "frontend/util/ui_hooks.h"

class QLabel;
class QProgressBar;
class QStatusBar;

class StatusPanels : public StatusBar, public ProgressBar {
 public:
  // Fills the status bar with the two panels.
  explicit StatusPanels(QStatusBar* bar);

  void setPanelText(int panel, const std::string& text) override;
  void show(int value) override;
  void hide() override;

  QLabel* panel(int number) const { return number == 2 ? panel2_ : panel1_; }
  QProgressBar* progressBar() const { return progress_; }

 private:
  QLabel* panel1_;
  QLabel* panel2_;
  QProgressBar* progress_;
};
