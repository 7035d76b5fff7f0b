// The main window "Orvane Pro": the image list, the output choices, the
// buttons that configure and start processing, the status bar and the
// menus. The rules live in the main-window and batch controllers; this
// class lays out the widgets and binds them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QMainWindow>

#include "frontend/config/orvane_config.h"
#include "frontend/config/orvane_settings.h"
#include "frontend/batch/batch_controller.h"
#include "frontend/main_window/main_form_controller.h"
#include "frontend/ui/qt_dispatcher.h"
#include "frontend/util/gui_services.h"
#include "frontend/batch/image_list.h"

class ConsoleWindow;
class ImageListModel;
class ImageListView;
class ListThumbnails;
class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class StatusPanels;
class TransientMessage;
class FileDialogs;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Adds files as one add operation (command line, drops).
  void addFiles(const QStringList& names);

  // Replaces the file dialogs (tests); nullptr restores the Qt dialogs.
  void setFileDialogs(FileDialogs* dialogs);
  // Opens the options dialog for the images of the lowest batch ID; set by
  // the program that provides the dialog.
  std::function<void(MainWindow& window, std::vector<ImageFile> files)> optionsDialogOpener;
  // Whether the options dialog is open (Save and Load Settings are refused then).
  std::function<bool()> optionsDialogVisible;
  // Told when a run starts and ends (the options dialog locks its preview).
  std::function<void(bool running)> runStateChanged;
  // Whether the options dialog's preview runs, and a way to stop it and
  // wait for its end: closing the window does so first.
  std::function<bool()> previewRunning;
  std::function<void()> stopPreview;

  ImageList& list() { return list_; }
  BatchController& batch() { return batch_; }
  MainFormController& controller() { return controller_; }
  OrvaneSettings& settings() { return settings_; }
  // The current configuration (the settings' configuration).
  std::shared_ptr<OrvaneConfig> config() const { return settings_.config; }
  // The options dialog closed with OK: its configuration becomes the
  // current one and its preview choices check or uncheck the rows.
  void optionsDialogClosed(const std::shared_ptr<OrvaneConfig>& dialogConfig);
  ConsoleWindow& console() { return *console_; }
  TransientMessage& transientMessage() { return *transient_; }
  ImageListView& listView() { return *view_; }
  ListThumbnails& thumbnails() { return *thumbnails_; }
  // The size that shows every column up to "Date" and the buttons with the
  // list's columns as they are.
  QSize defaultSize() const;
  // The first size of a window never placed before, on a screen with room
  // for a window of at most room: the columns at their starting widths, the
  // file column narrower where that lets the Date column still show.
  void fitToRoom(QSize room);
  StatusPanels& statusPanels() { return *status_; }
  QPushButton& processButton() { return *cmdProcess_; }
  bool isRunning() const;

  // Menu and button commands.
  void fuseImages();
  void showConsole();
  void showConfigurationInformation();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildWidgets();
  void buildMenus();
  void addListShortcut(const QKeySequence& keys, QPushButton* button);
  void restoreWindowLayout();
  void storeWindowLayout();
  void sortByColumn(int section);
  QPushButton* listButton(const QString& caption, const QString& tip);
  void loadOutputChoices();
  void updateOutputChoice();
  void updateRunState();
  void saveGUIToModel();
  void selectOutputName();
  void showOptionsDialog();
  void saveSettingsCommand();
  void loadSettingsCommand();
  void moveRows(bool up);
  OutputChoice outputChoice() const;
  void showNotice(const std::string& text);

  ImageList list_;
  OrvaneSettings settings_;
  QtDispatcher dispatcher_{this};  // brings the engine's reports to this window's thread
  BatchController batch_;
  MainFormController controller_;
  std::unique_ptr<FileDialogs> qtDialogs_;
  FileDialogs* dialogs_;

  ImageListModel* model_ = nullptr;
  ImageListView* view_ = nullptr;
  ListThumbnails* thumbnails_ = nullptr;
  bool keepSortIndicator_ = false;
  std::vector<int> startingColumnWidths_;  // a reset of the rows that leaves them sorted
  std::vector<QPushButton*> listButtons_;
  QRadioButton* optAutomatic_ = nullptr;
  QRadioButton* optManual_ = nullptr;
  QLineEdit* txtOutputName_ = nullptr;
  QPushButton* cmdBrowse_ = nullptr;
  QCheckBox* chkLaunchFinalImage_ = nullptr;
  QPushButton* cmdConfigure_ = nullptr;
  QPushButton* cmdProcess_ = nullptr;
  QAction* actAdd_ = nullptr;
  QAction* actLoad_ = nullptr;
  QAction* actConfigure_ = nullptr;
  QAction* actOpenFolder_ = nullptr;  // "Open Folder": the last result's folder
  std::unique_ptr<StatusPanels> status_;
  ConsoleWindow* console_ = nullptr;
  TransientMessage* transient_ = nullptr;
};
