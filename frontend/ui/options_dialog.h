// "Orvane Options": the modeless dialog in which the user edits one fusion
// configuration. Its widgets only show the controller's state and pass the
// user's actions to it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QDialog>

#include "frontend/options_dialog/options_controller.h"
#include "frontend/options_dialog/preview_controller.h"
#include "frontend/options_dialog/preview_view.h"
#include "frontend/ui/qt_dispatcher.h"
#include "frontend/ui/options_widgets.h"

class ConsoleWindow;
class QAction;
class QLabel;
class QSlider;
class QStatusBar;
class QTabWidget;

class OptionsDialog : public QDialog, private PreviewView {
  Q_OBJECT

 public:
  explicit OptionsDialog(QWidget* parent = nullptr);

  // Shows config in the controls (the dialog edits config itself on OK).
  void load(std::shared_ptr<OrvaneConfig> config);
  OptionsController& controller() { return controller_; }
  PreviewController& preview() { return *preview_; }
  // The console that shows the preview's engine output.
  void attachConsole(ConsoleWindow* console);
  const OptionsWidgets& widgets() const { return w_; }
  QTabWidget* tabs() const { return tabs_; }
  QAction* previousPreviewAction() const { return previous_; }
  QAction* nextPreviewAction() const { return next_; }
  // The status bar panel keyed "status", "misc", "color" or "zoom".
  QLabel* statusPanel(const QString& key) const;

  // Collapses and expands the right column's frames for the preset and the
  // page height.
  void arrangeFrames();

  // While the main window runs its batches the preview and the preset
  // cannot be changed.
  void setRunGoing(bool going);

 public slots:
  void accept() override;  // OK: write the controls into the configuration
  void reject() override;  // Cancel, Escape, close box: write nothing

 signals:
  void optionsClosed();  // after OK has written the configuration
  void previewFinished();  // a preview has ended, however

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void bindWidgets();
  void bindSliders();
  void bindChoices();
  void bindPreview();
  void bindGhostMask();
  // "Before" in the viewer: which source image it shows.
  void bindBeforeChoice();
  QString beforeSourcePath() const;
  // The "Show ghost mask" box and the tint of the picture, for the
  // picture shown.
  void showGhostMask();
  // Starts a preview (fromButton: the history buttons follow its end).
  void startPreview(bool clearCacheFirst, bool verbose, bool fromButton);
  // A preview has ended, or did not start (updateHistory: it came from
  // the button, and the history buttons follow).
  void previewEnded(bool updateHistory);
  // The histogram of the picture in the viewer, for the checked channels.
  void drawLevelsCurve();

  // The preview area, as the preview controller sees it.
  PreviewArea previewArea() const override;
  void setStatusPanels(const std::string& status, const std::string& misc) override;
  bool showPicture(const std::string& path) override;
  void clearPicture() override;
  void showSettings() override;
  void setHistoryButtons(bool backEnabled, bool forwardEnabled) override;
  void setPreviewRunning(bool running) override;
  void refresh();
  void refreshRules();
  void buildPreviewChecks();
  void restoreGeometryFromState();
  void storeGeometryInState();

  OptionsController controller_;
  OptionsWidgets w_;
  QTabWidget* tabs_;
  QStatusBar* statusBar_;
  QAction* previous_;
  QAction* next_;
  bool refreshing_ = false;
  QtDispatcher dispatcher_{this};  // brings the preview engine's reports to the dialog's thread
  std::unique_ptr<PreviewController> preview_;
  bool historyAfterPreview_ = false;
  // The slider whose release started the running preview, and whether it
  // was enabled before: it stays disabled until the preview ends.
  std::optional<std::pair<QSlider*, bool>> lockedSlider_;  // the running preview came from the button
  std::optional<int> pendingClose_;  // OK or Cancel asked for during a preview
  std::array<bool, 3> lockedButtons_{};  // enabled states of "<", "Preview", ">" before a run
  bool runGoing_ = false;
  std::string beforeChoice_;  // the source image "Before" shows; empty: the first checked
};
