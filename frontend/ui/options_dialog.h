// "Orvane Options": the modeless dialog in which the user edits one fusion
// configuration. Its widgets only show the controller's state and pass the
// user's actions to it.
#pragma once

#include <memory>

#include <QDialog>

#include "frontend/model/options_controller.h"
#include "frontend/ui/options_widgets.h"

class QAction;
class QLabel;
class QStatusBar;
class QTabWidget;

class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OptionsDialog(QWidget* parent = nullptr);

  // Shows config in the controls (the dialog edits config itself on OK).
  void load(std::shared_ptr<cOrvaneConfig> config);
  OptionsController& controller() { return controller_; }
  const OptionsWidgets& widgets() const { return w_; }
  QTabWidget* tabs() const { return tabs_; }
  QAction* previousPreviewAction() const { return previous_; }
  QAction* nextPreviewAction() const { return next_; }
  // The status bar panel keyed "status", "misc" or "color".
  QLabel* statusPanel(const QString& key) const;

  // Collapses and expands the right column's frames for the preset and the
  // page height.
  void arrangeFrames();

 public slots:
  void accept() override;  // OK: write the controls into the configuration
  void reject() override;  // Cancel, Escape, close box: write nothing

 signals:
  void optionsClosed();  // after OK has written the configuration

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void bindWidgets();
  void bindSliders();
  void bindChoices();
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
};
