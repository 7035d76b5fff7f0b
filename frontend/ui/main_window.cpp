/*
 * Builds the main window's widgets and binds them to the batch controller, the main-form
 * controller and the settings, which do the actual work. The constructor creates the console and
 * transient message, lays out the widgets and menus, reads the settings, and then wires the
 * controllers' callbacks to widgets. The list is shared by the model, the thumbnails and both
 * controllers. The keepSortIndicator_ flag is set around sorts and removals so that the
 * model-reset handler leaves the sort arrow shown. updateRunState, called by the batch whenever a
 * run starts or ends, locks list editing while a run is going. closeEvent stops any running work
 * before it stores the layout and exits.
 */
#include "frontend/ui/main_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "frontend/config/settings_commands.h"
#include "frontend/ui/about_dialog.h"
#include "frontend/ui/app_icon.h"
#include "frontend/ui/console_window.h"
#include "frontend/ui/image_list_model.h"
#include "frontend/ui/image_list_view.h"
#include "frontend/ui/list_thumbnails.h"
#include "frontend/ui/qt_file_dialogs.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/ui/status_panels.h"
#include "frontend/ui/transient_message.h"
#include "frontend/util/app_error.h"
#include "frontend/util/file_checker.h"

namespace {

// The picture's place in a row of the list, in logical pixels.
constexpr QSize kThumbnailSize(48, 32);

// The colour is written as six zero-padded hex digits, so 0xFF becomes "#0000ff" and 0x90EE90
// becomes "#90ee90".
QString processButtonStyle(uint32_t colour) {
  return QStringLiteral("QPushButton { background-color: #%1; color: black; border: 1px solid #70708a;"
                        " border-radius: 3px; padding: 6px 18px; }"
                        " QPushButton:pressed { border-width: 2px; }")
      .arg(colour, 6, 16, QLatin1Char('0'));
}

}  // namespace

// The header declares list_, settings_ and dispatcher_ before batch_, and batch_ before
// controller_, so each reference passed here is to a member that has already been built.
// fuseImages and optionsDialogClosed later replace the configuration that batch_ receives here.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      batch_(list_, settings_.config, dispatcher_),
      controller_(list_, batch_, settings_),
      qtDialogs_(std::make_unique<QtFileDialogs>()),
      dialogs_(qtDialogs_.get()) {
  setWindowTitle(QString::fromLatin1(APP_TITLE));
  setWindowIcon(orvaneIcon());
  console_ = new ConsoleWindow(this);
  transient_ = new TransientMessage(this);
  buildWidgets();
  buildMenus();

  // This comes after the widgets exist and before loadOutputChoices and restoreWindowLayout, which
  // read the configuration and the stored window layout that it loads.
  settings_.readFromDisk("");

  controller_.showTransientMessage = [this](const std::string& text) { transient_->showMessage(toQt(text)); };
  controller_.hideTransientMessage = [this] { transient_->hideMessage(); };
  controller_.clearCache = [this](const std::string& key) { batch_.clearCache(key); };

  // status_ is only created at the end of buildWidgets, so these hooks must follow that call.
  batch_.statusBar = status_.get();
  batch_.progressBar = status_.get();
  batch_.console = &console_->buffer();
  batch_.onRunStateChanged = [this] { updateRunState(); };
  batch_.onOutputNameMissing = [this] { txtOutputName_->setFocus(Qt::OtherFocusReason); };
  batch_.showNotice = [this](const std::string& text) { showNotice(text); };
  status_->onResultClicked = [this](const std::string& result, bool folder) { batch_.openWritten(result, folder); };

  // loadOutputChoices sets the radio buttons from the configuration just read, and updateRunState
  // then gives the process button its idle caption and colour.
  loadOutputChoices();
  updateRunState();
  batch_.setProgress(-1);
  // This needs the model's columns and the starting widths that buildWidgets recorded.
  restoreWindowLayout();
}

MainWindow::~MainWindow() = default;

// ---- layout ------------------------------------------------------------------------------

QPushButton* MainWindow::listButton(const QString& caption, const QString& tip) {
  // The button gets a parent only when buildWidgets adds it to the layout; recording it here lets
  // updateRunState enable or disable all list buttons together.
  auto* b = new QPushButton(caption);
  b->setToolTip(tip);
  listButtons_.push_back(b);
  return b;
}

void MainWindow::buildWidgets() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* frameInput = new QGroupBox(QStringLiteral("Input Files:"), central);
  model_ = new ImageListModel(list_, this);
  view_ = new ImageListView(frameInput);
  view_->setModel(model_);
  view_->setIconSize(kThumbnailSize);
  // A long path gives way at its start: the file's own name stays in view.
  view_->setTextElideMode(Qt::ElideLeft);
  view_->header()->setStretchLastSection(false);
  view_->header()->setSectionResizeMode(QHeaderView::Interactive);
  // The thumbnails are created once the view has its model and icon size.
  thumbnails_ = new ListThumbnails(list_, *model_, *view_, kThumbnailSize, this);
  // Starting widths: the caption or a typical value, whichever is wider
  // (the first column also holds the check box and the picture).
  const QStringList typical = {QStringLiteral("Pictures/bracket/IMG_0001.jpg"), QStringLiteral("Batch"),
                               QStringLiteral("00000"), QStringLiteral("Height"), QStringLiteral("X Offset"),
                               QStringLiteral("Y Offset"), QStringLiteral("Aperture"), QStringLiteral("1/4000"),
                               QStringLiteral("Focal Length"), QStringLiteral("2024:05:01 10:30:00")};
  const QFontMetrics metrics = view_->fontMetrics();
  // Each width is the wider of the caption and its typical value, plus 24; column 0 also gets the
  // picture width plus 40. For example, a caption of 60 px and a typical path of 180 px give 180 +
  // 24 + 48 + 40 = 292. typical must have an entry for every column.
  for (int c = 0; c < model_->columnCount(); ++c) {
    const int caption = metrics.horizontalAdvance(ImageListModel::columnCaptions().at(c));
    const int extra = c == 0 ? kThumbnailSize.width() + 40 : 0;
    startingColumnWidths_.push_back(std::max(caption, metrics.horizontalAdvance(typical.at(c))) + 24 + extra);
    view_->header()->resizeSection(c, startingColumnWidths_.back());
  }
  view_->setMinimumHeight(160);
  // A click on a header sorts through the controller; Qt's own view sorting is not used.
  connect(view_->header(), &QHeaderView::sectionClicked, this, [this](int section) { sortByColumn(section); });
  // Rows added or moved are no longer in the order the indicator shows.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    if (!keepSortIndicator_) view_->header()->setSortIndicatorShown(false);
  });
  // The connection is queued, so the files are added after the view's drop handling has returned.
  connect(view_, &ImageListView::filesDropped, this, &MainWindow::addFiles, Qt::QueuedConnection);

  auto* buttons = new QVBoxLayout;
  QPushButton* add = listButton(QStringLiteral("&Add..."), QStringLiteral("Add new image file(s)"));
  QPushButton* remove =
      listButton(QStringLiteral("&Remove"), QStringLiteral("Remove currently selected image file(s)"));
  QPushButton* down = listButton(QStringLiteral("Move &Down"),
                                 QStringLiteral("Move currently selected images down in list (Ctrl-d)"));
  QPushButton* up =
      listButton(QStringLiteral("Move &Up"), QStringLiteral("Move currently selected images up in list (Ctrl-u)"));
  QPushButton* assign = listButton(QStringLiteral("Assign &Batch ID"),
                                   QStringLiteral("Assign a unique batch ID to currently selected images (Ctrl-b)"));
  // The buttons appear top to bottom in the order listButton recorded them.
  for (QPushButton* b : listButtons_) buttons->addWidget(b);
  buttons->addStretch(1);
  connect(add, &QPushButton::clicked, this, [this] { controller_.addImagesFromDialog(*dialogs_); });
  connect(remove, &QPushButton::clicked, this, [this] {
    // Without this flag, the model reset caused by the removal would hide the arrow.
    keepSortIndicator_ = true;  // the rows left keep their order
    controller_.removeSelectedImages(view_->selectedPositions());
    keepSortIndicator_ = false;
  });
  connect(down, &QPushButton::clicked, this, [this] { moveRows(false); });
  connect(up, &QPushButton::clicked, this, [this] { moveRows(true); });
  // Assigning a batch ID can rebuild the rows, so the same positions are selected again
  // afterwards.
  connect(assign, &QPushButton::clicked, this, [this] {
    const std::vector<size_t> selected = view_->selectedPositions();
    controller_.assignBatchID(selected);
    view_->selectPositions(selected);
  });
  // The keys the buttons' tooltips name, and Delete, while the list has the
  // focus; a disabled button (during a run) ignores them as it ignores a click.
  addListShortcut(QKeySequence(Qt::Key_Delete), remove);
  addListShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), down);
  addListShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), up);
  addListShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), assign);
  auto* inputLayout = new QHBoxLayout(frameInput);
  inputLayout->addWidget(view_, 1);
  inputLayout->addLayout(buttons);
  layout->addWidget(frameInput, 1);

  auto* frameOutput = new QGroupBox(QStringLiteral("Output File(s):"), central);
  optAutomatic_ = new QRadioButton(QStringLiteral("Orvane Pro decides"), frameOutput);
  optAutomatic_->setToolTip(QStringLiteral("Orvane automatically selects an output name"));
  optManual_ = new QRadioButton(QStringLiteral("Specify manually:"), frameOutput);
  optManual_->setToolTip(QStringLiteral("Manually specify output name to be used"));
  txtOutputName_ = new QLineEdit(frameOutput);
  cmdBrowse_ = new QPushButton(QStringLiteral("B&rowse..."), frameOutput);
  cmdBrowse_->setToolTip(QStringLiteral("Select an output name"));
  chkLaunchFinalImage_ = new QCheckBox(QStringLiteral("Show final image when complete"), frameOutput);
  chkLaunchFinalImage_->setToolTip(QStringLiteral("Launch final image using default viewer for image type"));
  connect(optAutomatic_, &QRadioButton::toggled, this, [this] { updateOutputChoice(); });
  connect(optManual_, &QRadioButton::toggled, this, [this] { updateOutputChoice(); });
  connect(cmdBrowse_, &QPushButton::clicked, this, [this] { selectOutputName(); });
  auto* outputLayout = new QGridLayout(frameOutput);
  outputLayout->addWidget(optAutomatic_, 0, 0, 1, 3);
  outputLayout->addWidget(optManual_, 1, 0);
  outputLayout->addWidget(txtOutputName_, 1, 1);
  outputLayout->addWidget(cmdBrowse_, 1, 2);
  outputLayout->addWidget(chkLaunchFinalImage_, 2, 0, 1, 3);
  outputLayout->setColumnStretch(1, 1);
  layout->addWidget(frameOutput);

  cmdConfigure_ = new QPushButton(QStringLiteral("&Configure Settings..."), central);
  cmdConfigure_->setToolTip(QStringLiteral("Show fusion options"));
  cmdProcess_ = new QPushButton(QString::fromLatin1(CAPTION_IDLE), central);
  cmdProcess_->setObjectName(QStringLiteral("cmdProcess"));
  cmdProcess_->setToolTip(QStringLiteral("Process all currently selected images, one batch at a time"));
  // Wide enough for every run-state caption, so the button keeps its size.
  cmdProcess_->setMinimumWidth(cmdProcess_->fontMetrics().horizontalAdvance(QString::fromLatin1(CAPTION_STOPPING)) + 48);
  connect(cmdConfigure_, &QPushButton::clicked, this, [this] { showOptionsDialog(); });
  connect(cmdProcess_, &QPushButton::clicked, this, [this] { fuseImages(); });
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  actions->addWidget(cmdConfigure_);
  actions->addSpacing(12);
  actions->addWidget(cmdProcess_);
  actions->addStretch(1);
  layout->addLayout(actions);

  setCentralWidget(central);
  // This is created last because the status bar panels need the window's status bar.
  status_ = std::make_unique<StatusPanels>(statusBar());
}

// The action belongs to the view. With WidgetWithChildrenShortcut the keys only fire while the
// view or one of its children has focus, so they don't clash with the same keys elsewhere in the
// window.
void MainWindow::addListShortcut(const QKeySequence& keys, QPushButton* button) {
  auto* action = new QAction(view_);
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(action, &QAction::triggered, button, &QPushButton::click);
  view_->addAction(action);
}

// The flag stays set while the controller sorts, so any model reset during the sort keeps the
// indicator. The arrow is then set to the direction the controller reports: a second click on the
// same column may give descending.
void MainWindow::sortByColumn(int section) {
  keepSortIndicator_ = true;
  controller_.columnClick(static_cast<size_t>(section));
  keepSortIndicator_ = false;
  view_->header()->setSortIndicator(section, controller_.sortedDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  view_->header()->setSortIndicatorShown(true);
}

// ---- window layout ---------------------------------------------------------------------------

QSize MainWindow::defaultSize() const {
  // Sums the widths of the columns from 0 through Date as they currently are, so a narrowed file
  // column gives a narrower size.
  int columns = 0;
  for (int c = 0; c <= static_cast<int>(ImageColumn::Date); ++c) columns += view_->header()->sectionSize(c);
  // The list's frame, its scroll bar and the button column beside it.
  const int besideList = sizeHint().width() - view_->sizeHint().width();
  // For example, columns totalling 900, a frame of 1, a 15 px scroll bar and 120 px beside the
  // list give 900 + 2 + 15 + 120 + 8 = 1045. The result is at least 760 × 460, and its height is
  // at least 560.
  const int width = columns + view_->frameWidth() * 2 + view_->verticalScrollBar()->sizeHint().width() +
                    std::max(besideList, 0) + 8;
  return QSize(width, std::max(sizeHint().height(), 560)).expandedTo(QSize(760, 460));
}

void MainWindow::fitToRoom(QSize room) {
  // Resets every column to its starting width first, so that a stored or user-chosen width does
  // not affect the fit.
  for (int c = 0; c < model_->columnCount(); ++c)
    view_->header()->resizeSection(c, startingColumnWidths_.at(static_cast<size_t>(c)));
  QSize size = defaultSize();
  // Too little room: the file column gives way first. Its paths are cut at
  // their start, so the file names themselves stay readable.
  const int excess = size.width() - room.width();
  // For example, a default width of 1300 in a room of 1152 gives an excess of 148, so column 0
  // shrinks from 292 to 144. It is then held at its narrowest value, the picture width + 64 + the
  // width of a sample file name.
  if (excess > 0) {
    const int narrowest =
        kThumbnailSize.width() + 64 + view_->fontMetrics().horizontalAdvance(QStringLiteral("IMG_0001.jpg"));
    view_->header()->resizeSection(0, std::max(narrowest, startingColumnWidths_.front() - excess));
    size = defaultSize();
  }
  // The window never exceeds the room and never falls below the minimum its layouts need.
  resize(size.boundedTo(room).expandedTo(minimumSizeHint()));
}

// A stored width and height above zero mean the window was placed before; otherwise it is fitted
// to 90% of the screen's free area (1728 × 972 on a 1920 × 1080 area). With no screen, the default
// size is used, which gives no excess.
void MainWindow::restoreWindowLayout() {
  const WindowLayout& stored = settings_.window;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
  if (stored.width > 0 && stored.height > 0) {
    const QRect place(stored.left, stored.top, stored.width, stored.height);
    // A place on a screen that is gone: the size only, where the system puts it.
    if (QGuiApplication::screenAt(place.center()) != nullptr) setGeometry(place);
    else resize(available.isValid() ? place.size().boundedTo(available.size()) : place.size());
    if (stored.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    fitToRoom(available.isValid() ? available.size() * 9 / 10 : defaultSize());
  }
  // Stored widths are used only when their count matches the columns, so a list with a different
  // set of columns keeps its fitted widths. Zero entries are skipped, and other widths are raised
  // to at least 16 px.
  if (stored.listColumnWidths.size() == static_cast<size_t>(model_->columnCount()))
    for (int c = 0; c < model_->columnCount(); ++c)
      if (stored.listColumnWidths[static_cast<size_t>(c)] > 0)
        view_->header()->resizeSection(c, std::max(stored.listColumnWidths[static_cast<size_t>(c)], 16));
}

void MainWindow::storeWindowLayout() {
  WindowLayout& stored = settings_.window;
  // A maximised or full-screen window stores its normal geometry, so the next start restores the
  // unmaximised place together with the maximised flag.
  const QRect place = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
  // An invalid rectangle leaves the previously stored place unchanged.
  if (place.isValid()) {
    stored.left = place.left();
    stored.top = place.top();
    stored.width = place.width();
    stored.height = place.height();
  }
  stored.maximized = isMaximized();
  stored.listColumnWidths.clear();
  for (int c = 0; c < model_->columnCount(); ++c) stored.listColumnWidths.push_back(view_->header()->sectionSize(c));
}

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  // Actions that a run must lock are kept in members for updateRunState.
  actAdd_ = file->addAction(QStringLiteral("Add Image(s)..."), this, [this] { controller_.addImagesFromDialog(*dialogs_); });
  actAdd_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  file->addSeparator();
  file->addAction(QStringLiteral("Save Settings..."), this, [this] { saveSettingsCommand(); });
  actLoad_ = file->addAction(QStringLiteral("Load Settings..."), this, [this] { loadSettingsCommand(); });
  file->addSeparator();
  actOpenFolder_ = file->addAction(QStringLiteral("Open Folder"), this, [this] { batch_.openLastFolder(); });
  actOpenFolder_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  file->addSeparator();
  QAction* exitAction = file->addAction(QStringLiteral("Exit"), this, [this] { close(); });
  exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  actConfigure_ = tools->addAction(QStringLiteral("Configure Settings..."), this, [this] { showOptionsDialog(); });
  actConfigure_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  QAction* consoleAction = tools->addAction(QStringLiteral("View Console"), this, [this] { showConsole(); });
  consoleAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("Help"), this, [this] { controller_.showHelp(); });
  help->addSeparator();
  help->addAction(QStringLiteral("Configuration Information"), this, [this] { showConfigurationInformation(); });
  help->addAction(QStringLiteral("About"), this, [this] {
    // The About dialog is modal and lives on the stack until exec returns.
    AboutDialog about(this);
    about.exec();
  });
}

// ---- output choices ------------------------------------------------------------------------

void MainWindow::loadOutputChoices() {
  (config()->outputFileNameChoice == 1 ? optManual_ : optAutomatic_)->setChecked(true);
  // Any outputFileNameChoice other than 1 selects automatic naming, and any nonzero launch value
  // checks the box.
  chkLaunchFinalImage_->setChecked(config()->launchOutputWhenComplete != 0);
  txtOutputName_->setText(toQt(config()->outputFileName));
  // setChecked emits toggled only when the state changes, so this call keeps the enabled state
  // right when the loaded choice equals the current one.
  updateOutputChoice();
}

void MainWindow::updateOutputChoice() {
  // The name and Browse are usable only when the manual choice is selected.
  txtOutputName_->setEnabled(optManual_->isChecked());
  cmdBrowse_->setEnabled(optManual_->isChecked());
}

// Gives the output choices as currently shown: the manual flag, the name typed and the launch box.
OutputChoice MainWindow::outputChoice() const {
  return {optManual_->isChecked(), fromQt(txtOutputName_->text()), chkLaunchFinalImage_->isChecked()};
}

void MainWindow::selectOutputName() {
  // A cancelled dialog returns no name and leaves the typed text as it was.
  if (std::optional<std::string> name = controller_.selectOutputName(*dialogs_)) txtOutputName_->setText(toQt(*name));
}

void MainWindow::saveGUIToModel() { controller_.saveGUIToModel(outputChoice()); }

// A notice that leaves the run going: not modal.
void MainWindow::showNotice(const std::string& text) {
  // The box has the window as its parent, is deleted when it closes, and show returns at once, so
  // the run continues while the box is open.
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(APP_TITLE), withUnixLineEnds(text),
                              QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

// ---- commands ----------------------------------------------------------------------------

void MainWindow::setFileDialogs(FileDialogs* dialogs) { dialogs_ = dialogs != nullptr ? dialogs : qtDialogs_.get(); }

void MainWindow::addFiles(const QStringList& names) {
  std::vector<std::string> files;
  // Each name becomes an absolute path, so a relative command-line name is resolved against the
  // current directory. An empty list makes no controller call.
  for (const QString& n : names) files.push_back(fromQt(QFileInfo(n).absoluteFilePath()));
  if (!files.empty()) controller_.addImageFiles(files);
}

void MainWindow::moveRows(bool up) {
  // The controller returns the positions the selected rows now hold. Where these differ from the
  // old ones, rows moved and the list is no longer in the order the arrow shows. Where they match,
  // nothing moved and the arrow stays.
  std::vector<size_t> selection = controller_.moveListItems(up, view_->selectedPositions());
  if (selection != view_->selectedPositions()) view_->header()->setSortIndicatorShown(false);
  view_->selectPositions(selection);
  view_->setFocus();
}

void MainWindow::showOptionsDialog() {
  // The output choices are saved first, so the dialog starts from what the window shows. If no
  // opener has been set, the click does nothing.
  saveGUIToModel();
  if (optionsDialogOpener) optionsDialogOpener(*this, controller_.optionsDialogFiles());
}

void MainWindow::optionsDialogClosed(const std::shared_ptr<OrvaneConfig>& dialogConfig) {
  // The controller receives the dialog's configuration before batch_ is given it as its own.
  controller_.optionsDialogClosed(dialogConfig);
  batch_.config = dialogConfig;
}

void MainWindow::saveSettingsCommand() {
  // A missing optionsDialogVisible callback counts as the dialog being closed.
  if (optionsDialogVisible && optionsDialogVisible()) {
    showMessageBox("Cannot save settings while configuration screen is open", APP_TITLE, MsgBoxIcon::Information);
    return;
  }
  saveGUIToModel();
  saveSettings(settings_, *dialogs_);
}

void MainWindow::loadSettingsCommand() {
  // The open dialog would show the old values and write them back on OK.
  if (optionsDialogVisible && optionsDialogVisible()) {
    showMessageBox("Cannot load settings while configuration screen is open", APP_TITLE, MsgBoxIcon::Information);
    return;
  }
  loadSettings(settings_, *dialogs_);
  // The loaded settings may hold other output choices, so the widgets are refreshed from them.
  loadOutputChoices();
}

void MainWindow::showConsole() {
  // The console shows the batch's collected output each time it is opened.
  console_->buffer().setMessage(batch_.stdoutLog);
  console_->showEx();
}

void MainWindow::showConfigurationInformation() {
  saveGUIToModel();
  console_->showEx();
  // The buffer is cleared so that only the configuration text shows, replacing any run output.
  console_->buffer().clear();
  console_->buffer().setMessage(controller_.configurationInformation());
}

// ---- processing and closing ----------------------------------------------------------------

bool MainWindow::isRunning() const { return batch_.runState() != RunState::Idle; }

void MainWindow::fuseImages() {
  // The output choices and the configuration are copied into the batch only when idle. During a
  // run, the click reaches the batch with the values the run started with.
  if (!isRunning()) {
    const OutputChoice output = outputChoice();
    batch_.config = config();
    batch_.outputManual = output.manual;
    batch_.outputName = output.name;
    batch_.launchFinalImage = output.launchFinalImage;
  }
  batch_.processButtonClick();
}

void MainWindow::updateRunState() {
  cmdProcess_->setText(toQt(batch_.processButtonCaption()));
  cmdProcess_->setStyleSheet(processButtonStyle(batch_.processButtonColour()));
  // While running, adding, loading, configuring, reordering and dropping are all disabled, so the
  // list and configuration the run uses cannot change under it.
  const bool idle = !isRunning();
  for (QPushButton* b : listButtons_) b->setEnabled(idle);
  view_->setAcceptDrops(idle);
  actAdd_->setEnabled(idle);
  actLoad_->setEnabled(idle);
  actConfigure_->setEnabled(idle);
  cmdConfigure_->setEnabled(idle);
  // The results of the run just ended, every one a link.
  status_->showResults(idle ? batch_.created : std::vector<std::string>{});
  // Open Folder is usable only when idle and after at least one result has been written.
  actOpenFolder_->setEnabled(idle && !batch_.lastCreated.empty());
  if (runStateChanged) runStateChanged(!idle);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A running engine works on the cache files that the exit removes: it is
  // stopped, and the window waits here for its end (briefly: the engine
  // exits on SIGTERM) without running the event loop. The stopped engine's
  // failure is only logged: the user asked for it.
  if (isRunning() || (previewRunning && previewRunning())) {
    // While the work is being stopped, any message box it would raise goes to the debug log, and
    // the previous handler is restored afterwards.
    MessageBoxHandler previous = setMessageBoxHandler(
        [](const std::string& text, const std::string& title, MsgBoxIcon) { debugLog(title + ": " + text); });
    batch_.stopAndWait();
    if (previewRunning && previewRunning() && stopPreview) stopPreview();
    setMessageBoxHandler(previous);
  }
  // The layout is stored before exitApplication, which receives the current output choices; then
  // the console and the transient message, which are separate windows, are closed too.
  storeWindowLayout();
  controller_.exitApplication(outputChoice());
  console_->close();
  transient_->close();
  event->accept();
}
