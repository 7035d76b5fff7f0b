/*
 * Checks the main window on the WindowTest fixture: the fixed layout (button captions, tooltips,
 * menus and shortcuts), the idle state, adding files by drag-and-drop and by the Add dialog, the
 * list-editing buttons, the console, saving and loading settings, and the output-name field. Tests
 * preset the fixture's dialogs_ answers (openAnswer, saveAnswer, saveFilterIndex) before they
 * trigger an action. They then read dialogs_.requests to see which file dialogs were asked for and
 * boxes_.texts for the messages shown. The second anonymous namespace adds two lookups: one for a
 * menu item by its text, and one for the single line edit that holds the manual output name.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include "frontend/ui/about_dialog.h"
#include "frontend/ui/console_window.h"
#include "frontend/ui/image_list_view.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/ui/status_panels.h"
#include "frontend/ui/transient_message.h"
#include "tests/ui/window_fixture.h"

namespace {

// One row of the table below: the caption given to button() and the tooltip expected on that
// button.
struct ButtonCase {
  const char* caption;
  const char* tooltip;
};

TEST_F(WindowTest, EveryButtonHasItsCaptionAndTooltip) {
  // Captions here carry no '&', yet the access-key checks further down show that two of these
  // buttons have '&' in their text. The button() lookup therefore matches without the marker.
  const ButtonCase cases[] = {
      {"Add...", "Add new image file(s)"},
      {"Remove", "Remove currently selected image file(s)"},
      {"Move Down", "Move currently selected images down in list (Ctrl-d)"},
      {"Move Up", "Move currently selected images up in list (Ctrl-u)"},
      {"Assign Batch ID", "Assign a unique batch ID to currently selected images (Ctrl-b)"},
      {"Orvane Pro decides", "Orvane automatically selects an output name"},
      {"Specify manually:", "Manually specify output name to be used"},
      {"Browse...", "Select an output name"},
      {"Show final image when complete", "Launch final image using default viewer for image type"},
      {"Configure Settings...", "Show fusion options"},
      {"Fuse Images", "Process all currently selected images, one batch at a time"},
  };
  for (const ButtonCase& c : cases) {
    QAbstractButton* b = button(QString::fromUtf8(c.caption));
    // ASSERT ends the whole test when a caption is not found, before toolTip() would be called on
    // a null pointer.
    ASSERT_NE(b, nullptr) << c.caption;
    EXPECT_EQ(b->toolTip().toStdString(), c.tooltip) << c.caption;
  }
  // Access keys: the letter after '&'.
  EXPECT_EQ(button(QStringLiteral("Assign Batch ID"))->text(), QStringLiteral("Assign &Batch ID"));
  EXPECT_EQ(button(QStringLiteral("Browse..."))->text(), QStringLiteral("B&rowse..."));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Orvane Pro"));
}

TEST_F(WindowTest, MenusHoldTheirCommandsWithTheirShortcuts) {
  // Each row gives a menu title and its items in order, with each item's shortcut text. An empty
  // shortcut means the item has none.
  struct MenuCase {
    const char* menu;
    std::vector<std::pair<const char*, const char*>> items;  // "" caption: a separator
  };
  const MenuCase cases[] = {
      {"File", {{"Add Image(s)...", "Ctrl+A"}, {"", ""}, {"Save Settings...", ""}, {"Load Settings...", ""},
                {"", ""}, {"Open Folder", "Ctrl+Shift+O"}, {"", ""}, {"Exit", "Ctrl+W"}}},
      {"Tools", {{"Configure Settings...", "Ctrl+T"}, {"View Console", "Ctrl+Z"}}},
      {"Help", {{"Help", ""}, {"", ""}, {"Configuration Information", ""}, {"About", ""}}},
  };
  // The menu bar's actions are the top-level menus, expected in the order File, Tools, Help.
  const QList<QAction*> menus = window_->menuBar()->actions();
  ASSERT_EQ(menus.size(), 3);
  for (int m = 0; m < 3; ++m) {
    const MenuCase& c = cases[m];
    // Menu titles may carry '&' access-key markers, so these are removed before comparing.
    EXPECT_EQ(menus[m]->text().remove(QLatin1Char('&')).toStdString(), c.menu);
    const QList<QAction*> items = menus[m]->menu()->actions();
    // The count is checked first so that indexing items by i stays in range. Separators count as
    // actions with empty text and no shortcut.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(c.items.size())) << c.menu;
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(items[static_cast<qsizetype>(i)]->text().toStdString(), c.items[i].first) << c.menu;
      // QKeySequence::toString gives text such as "Ctrl+Shift+O", and an empty string when no
      // shortcut is set.
      EXPECT_EQ(items[static_cast<qsizetype>(i)]->shortcut().toString().toStdString(), c.items[i].second)
          << c.items[i].first;
    }
  }
}

TEST_F(WindowTest, StartsIdleWithTheProgressBarHiddenAndTheManualNameDisabled) {
  window_->show();
  EXPECT_FALSE(window_->statusPanels().progressBar()->isVisible());
  EXPECT_EQ(window_->processButton().text(), QStringLiteral("Fuse Images"));
  // Only the colour "c0c0ff" is looked for in the style sheet, not the whole sheet.
  EXPECT_TRUE(window_->processButton().styleSheet().contains(QStringLiteral("c0c0ff")));
  auto* manual = static_cast<QRadioButton*>(button(QStringLiteral("Specify manually:")));
  // Browse and the name field stay disabled while the automatic name is chosen. Choosing the
  // manual option enables both.
  EXPECT_FALSE(button(QStringLiteral("Browse..."))->isEnabled());
  manual->setChecked(true);
  EXPECT_TRUE(button(QStringLiteral("Browse..."))->isEnabled());
  EXPECT_TRUE(window_->findChild<QLineEdit*>()->isEnabled());
}

// Two files are dropped on the list's viewport. Although b.tif is dropped first, row 0 holds
// A.tif, so the list does not keep drop order. Both rows land in one batch, and the model's column
// 2 for row 0 reads "48".
TEST_F(WindowTest, DroppedFilesAreAddedAsOneBatch) {
  window_->show();
  const std::string b = image("b.tif", 1), a = image("A.tif", 2);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(toQt(b)), QUrl::fromLocalFile(toQt(a))});
  QWidget* target = window_->listView().viewport();
  // The drag-enter must be accepted, otherwise a real platform would not deliver the drop. Here
  // both events are sent straight to the viewport.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());
  // Lets any queued work from the drop run before the list is inspected.
  QApplication::processEvents();
  ASSERT_EQ(window_->list().count(), 2u);
  EXPECT_EQ(window_->list().row(0).path, a);
  EXPECT_EQ(window_->list().row(1).batchId, 1);
  EXPECT_EQ(window_->listView().model()->rowCount(), 2);
  EXPECT_EQ(window_->listView().model()->data(window_->listView().model()->index(0, 2)).toString(),
            QStringLiteral("48"));
  EXPECT_FALSE(window_->transientMessage().isVisible());
  // The transient message is set to show without taking focus. It is hidden at this point.
  EXPECT_TRUE(window_->transientMessage().testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(boxes_.texts.empty());
}

// The open dialog's answer is preset to one image. The single recorded request carries the title
// and a filter that includes *.JPG. The folder of the chosen file becomes lastUsedDirectory.
TEST_F(WindowTest, AddDialogUsesTheImageFilterAndRemembersTheFolder) {
  const std::string a = image("a.tif", 1);
  dialogs_.openAnswer = std::vector<std::string>{a};
  button(QStringLiteral("Add..."))->click();
  ASSERT_EQ(window_->list().count(), 1u);
  ASSERT_EQ(dialogs_.requests.size(), 1u);
  EXPECT_EQ(dialogs_.requests[0].title, "Open Image File(s)");
  EXPECT_NE(dialogs_.requests[0].filter.find("*.JPG"), std::string::npos);
  EXPECT_EQ(window_->settings().lastUsedDirectory, files_.path());
}

// Position 2 (c.tif) is selected and moved up to row 1, and the selection follows it. Assign Batch
// ID then sets row 1's batch to 2, and Remove deletes the selected row, leaving two.
TEST_F(WindowTest, ButtonsMoveTheSelectedRows) {
  window_->addFiles({toQt(image("a.tif", 1)), toQt(image("b.tif", 2)), toQt(image("c.tif", 3))});
  window_->listView().selectPositions({2});
  button(QStringLiteral("Move Up"))->click();
  EXPECT_EQ(window_->list().row(1).path, files_.file("c.tif"));
  EXPECT_EQ(window_->listView().selectedPositions(), (std::vector<size_t>{1}));
  button(QStringLiteral("Assign Batch ID"))->click();
  EXPECT_EQ(window_->list().row(1).batchId, 2);
  button(QStringLiteral("Remove"))->click();
  EXPECT_EQ(window_->list().count(), 2u);
}

TEST_F(WindowTest, ConfigurationInformationNamesTheBuiltInRawDecoderWithoutDcraw) {
  testsupport::TempDir emptyPath;
  // PATH points at an empty folder, so no external decoder program can be found on it. The report
  // must then name LibRaw as built in.
  ScopedEnv path("PATH", emptyPath.path());
  window_->showConfigurationInformation();
  const QString text = window_->console().text();
  EXPECT_TRUE(window_->console().isVisible());
  EXPECT_TRUE(text.startsWith(QStringLiteral("Orvane Pro ")));
  EXPECT_TRUE(text.contains(QStringLiteral("Raw Decoder: LibRaw "))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(" (built in)\n"))) << text.toStdString();
  // Line ends in the report are plain '\n'.
  EXPECT_FALSE(text.contains(QLatin1Char('\r')));
}

TEST_F(WindowTest, EscapeHidesAndEmptiesTheConsole) {
  // stdoutLog ends in "\r\n", and the console shows it with '\n' only.
  window_->batch().stdoutLog = "Writing result.tif\r\n";
  window_->showConsole();
  ConsoleWindow& console = window_->console();
  EXPECT_EQ(console.text(), QStringLiteral("Writing result.tif\n"));
  // Escape both hides the console and clears it: the widget text and its buffer are empty
  // afterwards.
  QTest::keyClick(&console, Qt::Key_Escape);
  EXPECT_FALSE(console.isVisible());
  EXPECT_TRUE(console.text().isEmpty());
  EXPECT_TRUE(console.buffer().text().empty());
}

TEST_F(WindowTest, ConsoleJoinsACharacterSplitAcrossPieces) {
  ConsoleBuffer& buffer = window_->console().buffer();
  // The two appended pieces split one UTF-8 character between them. The buffer must keep the
  // incomplete lead byte until the rest arrives, so the joined text shows the single character.
  buffer.appendMessage("Bl\xC3");
  buffer.appendMessage("\xBCte");
  EXPECT_EQ(window_->console().text(), QStringLiteral("Bl\u00FCte"));
}

TEST_F(WindowTest, ClosingSavesTheProgramSettingsFile) {
  // 61 is a value the settings file can be searched for. It must appear as "jpegQuality=61" after
  // the close.
  window_->config()->jpegQuality = 61;
  window_->show();
  window_->close();
  EXPECT_FALSE(window_->isVisible());
  const std::string ini = testsupport::readFile(programSettingsFile());
  EXPECT_NE(ini.find("jpegQuality=61"), std::string::npos) << ini;
}

TEST_F(WindowTest, MissingHelpPageIsReported) {
  testsupport::TempDir elsewhere;
  // The program folder is redirected to an empty temporary folder, so the help page cannot be
  // found there. Exactly one message reports it.
  setProgramFolderOverride(elsewhere.path());
  window_->controller().showHelp();
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_NE(boxes_.texts[0].find("Help file appears to be missing"), std::string::npos);
}

// The About dialog is tested on its own, without the window fixture. ORVANE_VERSION is a
// build-time macro that is spliced into the expected label text.
TEST(AboutBox, ShowsTitleAndVersionAndEscapeCloses) {
  AboutDialog about;
  about.show();
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About Orvane Pro"));
  QStringList texts;
  for (QLabel* l : about.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Orvane Pro")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Version ") + QStringLiteral(ORVANE_VERSION)));
  QTest::keyClick(&about, Qt::Key_Escape);
  EXPECT_FALSE(about.isVisible());
}

}  // namespace

namespace {

// Searches every top-level menu's items for an exact text match and returns nullptr if none
// matches. It assumes each top-level action has a menu.
QAction* menuAction(QMainWindow& window, const QString& text) {
  for (QAction* menu : window.menuBar()->actions())
    for (QAction* a : menu->menu()->actions())
      if (a->text() == text) return a;
  return nullptr;
}

// optionsDialogVisible reports the options dialog as open, so Save is refused with one message. No
// file dialog is requested, and the preset target file is never written.
TEST_F(WindowTest, SaveSettingsIsRefusedWhileTheOptionsDialogIsOpen) {
  window_->optionsDialogVisible = [] { return true; };
  dialogs_.saveAnswer = files_.file("mine.tft");
  menuAction(*window_, QStringLiteral("Save Settings..."))->trigger();
  EXPECT_EQ(boxes_.texts, (std::vector<std::string>{"Cannot save settings while configuration screen is open"}));
  EXPECT_TRUE(dialogs_.requests.empty());
  EXPECT_FALSE(testsupport::pathExists(files_.file("mine.tft")));
}

// The settings are saved while "Specify manually" is chosen. The test then switches to the
// automatic choice in both the radio button and the config, so the manual choice can only come
// back from the file. Loading restores it and re-enables Browse.
TEST_F(WindowTest, SavedSettingsLoadBackWithTheOutputChoices) {
  auto* manual = static_cast<QRadioButton*>(button(QStringLiteral("Specify manually:")));
  manual->setChecked(true);
  dialogs_.saveAnswer = files_.file("mine.tft");
  menuAction(*window_, QStringLiteral("Save Settings..."))->trigger();
  ASSERT_TRUE(testsupport::pathExists(files_.file("mine.tft")));
  static_cast<QRadioButton*>(button(QStringLiteral("Orvane Pro decides")))->setChecked(true);
  window_->config()->outputFileNameChoice = 0;
  dialogs_.openAnswer = std::vector<std::string>{files_.file("mine.tft")};
  menuAction(*window_, QStringLiteral("Load Settings..."))->trigger();
  EXPECT_TRUE(manual->isChecked());
  EXPECT_TRUE(button(QStringLiteral("Browse..."))->isEnabled());
  EXPECT_TRUE(boxes_.texts.empty());
}

// With the options dialog reported open, Load is refused before any file dialog appears.
// jpegQuality stays 40 even though the file holds 90.
TEST_F(WindowTest, LoadSettingsIsRefusedWhileTheOptionsDialogIsOpen) {
  window_->optionsDialogVisible = [] { return true; };
  window_->config()->jpegQuality = 40;
  dialogs_.openAnswer = std::vector<std::string>{files_.file("other.tft")};
  testsupport::writeFile(files_.file("other.tft"), "[Output]\njpegQuality=90\n");
  menuAction(*window_, QStringLiteral("Load Settings..."))->trigger();
  EXPECT_EQ(boxes_.texts, (std::vector<std::string>{"Cannot load settings while configuration screen is open"}));
  EXPECT_TRUE(dialogs_.requests.empty());
  EXPECT_EQ(window_->config()->jpegQuality, 40);
}

// Returns the only QLineEdit in the window, or nullptr when there is none or more than one.
QLineEdit* outputNameField(QMainWindow& window) {
  const QList<QLineEdit*> fields = window.findChildren<QLineEdit*>();
  return fields.size() == 1 ? fields.front() : nullptr;
}

// A name of two spaces counts as blank. Focus is put on the process button first, so the check
// that focus ends on the name field shows that the refusal moved it. No command runs and the
// caption stays "Fuse Images".
TEST_F(WindowTest, BlankManualNameRefusesToFuseAndGivesTheNameTheFocus) {
  window_->addFiles({toQt(image("a.tif", 0))});
  window_->show();
  static_cast<QRadioButton*>(button(QStringLiteral("Specify manually:")))->setChecked(true);
  QLineEdit* name = outputNameField(*window_);
  ASSERT_NE(name, nullptr);
  name->setText(QStringLiteral("  "));
  window_->processButton().setFocus();
  window_->processButton().click();
  EXPECT_EQ(boxes_.texts, (std::vector<std::string>{"Please specify an output file name"}));
  EXPECT_TRUE(window_->batch().commandsRun.empty());
  EXPECT_EQ(window_->focusWidget(), name);
  EXPECT_EQ(window_->processButton().text(), QStringLiteral("Fuse Images"));
}

// Closing saves the settings. A fresh MainWindow then reads them back, with the manual name and
// the field enabled because the manual choice is restored too.
TEST_F(WindowTest, ManualNameIsRememberedWithTheChoice) {
  static_cast<QRadioButton*>(button(QStringLiteral("Specify manually:")))->setChecked(true);
  outputNameField(*window_)->setText(toQt(files_.file("fused.jpg")));
  window_->close();
  MainWindow again;
  QLineEdit* name = outputNameField(again);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), toQt(files_.file("fused.jpg")));
  EXPECT_TRUE(name->isEnabled());
}

// lastUsedDirectory is cleared, so the dialogs' starting folder must come from the added image's
// folder, with a trailing '/'. Filter index 1 makes Browse append ".jpg" to the bare name "fused".
TEST_F(WindowTest, BrowseOpensAtTheImagesAndAddsTheChosenTypesExtension) {
  window_->settings().lastUsedDirectory.clear();
  window_->addFiles({toQt(image("a.tif", 0))});  // as from the command line
  static_cast<QRadioButton*>(button(QStringLiteral("Specify manually:")))->setChecked(true);
  dialogs_.saveAnswer = files_.file("fused");
  dialogs_.saveFilterIndex = 1;  // "JPEG File (*.jpg)"
  button(QStringLiteral("Browse..."))->click();
  EXPECT_EQ(outputNameField(*window_)->text(), toQt(files_.file("fused.jpg")));
  button(QStringLiteral("Add..."))->click();
  ASSERT_EQ(dialogs_.requests.size(), 2u);
  EXPECT_EQ(dialogs_.requests[0].initialFolder, files_.path() + "/");
  EXPECT_EQ(dialogs_.requests[1].initialFolder, files_.path() + "/");
}

}  // namespace
