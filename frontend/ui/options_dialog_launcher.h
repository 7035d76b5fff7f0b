// Opens the options dialog for the main window: one dialog at a time. A
// second request brings the open dialog to the front and shows the
// configuration again; OK or Cancel closes and discards it.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

class OptionsDialog;
class QWidget;
class OrvaneConfig;

class OptionsDialogLauncher : public QObject {
  Q_OBJECT

 public:
  explicit OptionsDialogLauncher(QWidget* parentWindow);

  // Called after OK has written the configuration (the main window syncs
  // its list's check marks here).
  std::function<void(const std::shared_ptr<OrvaneConfig>&)> onAccepted;

  OptionsDialog* show(std::shared_ptr<OrvaneConfig> config);
  OptionsDialog* dialog() const { return dialog_; }

 private:
  QWidget* parentWindow_;
  QPointer<OptionsDialog> dialog_;
};
