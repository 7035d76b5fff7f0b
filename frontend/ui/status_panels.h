// The main window's status bar: two text panels, the progress bar shown
// over panel 1 while a run reports progress, and after a run the results
// it wrote as links. Implements the core's status and progress interfaces.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "frontend/util/ui_hooks.h"

class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;

class StatusPanels : public StatusBar, public ProgressBar {
 public:
  // Fills the status bar with the two panels.
  explicit StatusPanels(QStatusBar* bar);

  void setPanelText(int panel, const std::string& text) override;
  void show(int value) override;
  void hide() override;

  // Lists results as links by their file names (none: the list goes); of
  // more than four, three and a "N more" link to a menu of all of them.
  void showResults(const std::vector<std::string>& results);
  // Called with the result clicked and whether Shift was held.
  std::function<void(const std::string& result, bool folder)> onResultClicked;
  // As a click on the link of result number index would.
  void clickResult(int index, bool folder);
  QLabel* results() const { return results_; }
  QMenu* moreResults() const { return more_; }

  QLabel* panel(int number) const { return number == 2 ? panel2_ : panel1_; }
  QProgressBar* progressBar() const { return progress_; }

 private:
  QLabel* panel1_;
  QLabel* panel2_;
  QProgressBar* progress_;
  QLabel* results_;
  QMenu* more_;
  std::vector<std::string> shown_;
};
