// Opens the options dialog for the main window: one dialog at a time. A
// second request brings the open dialog to the front and shows the
// configuration again; OK or Cancel closes and discards it.
//
// connectOptionsDialog ties the main window's "Configure Settings..." to
// it: the dialog edits the window's configuration with the images of the
// lowest batch ID, and OK brings the preview check marks back to the list.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

class MainWindow;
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
  OptionsDialog* dialog() const;

 private:
  QWidget* parentWindow_;
  QPointer<OptionsDialog> dialog_;
};

// The launcher must live as long as the window (it is the window's child).
OptionsDialogLauncher* connectOptionsDialog(MainWindow& window);
