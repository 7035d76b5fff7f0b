/*
 * Tests MainFormController on a real ImageList, BatchController and OrvaneSettings that share one
 * OrvaneConfig. XDG_CONFIG_HOME is pointed at a temporary home, so the settings file written on
 * exit lands there. Transient messages, cache clears and message boxes are captured for the
 * assertions. The cases cover adding files and the errors that reports, batch IDs, moving, sorting
 * and removing rows, and saving the list to the model. They also cover exit, the configuration
 * text, the help path, closing the options dialog, and file dialogs.
 */
#include "frontend/main_window/main_form_controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/metadata/raw_decoder_version.h"
#include "frontend/config/orvane_config.h"
#include "frontend/config/orvane_settings.h"
#include "frontend/config/settings_commands.h"
#include "frontend/batch/batch_controller.h"
#include "frontend/options_dialog/preview_files.h"
#include "frontend/util/queue_dispatcher.h"
#include "frontend/batch/image_list.h"
#include "frontend/util/program_paths.h"
#include "frontend/util/utilities.h"
#include "tests/frontend/exif_jpeg_fixture.h"
#include "tests/frontend/hook_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::TempDir;

class MainFormControllerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, not in the order of this list. home_ must come before
  // xdg_, which reads its path, and list_, config_ and dispatcher_ must come before batch_, which
  // comes before controller_.
  MainFormControllerTest()
      : xdg_("XDG_CONFIG_HOME", home_.path()),
        config_(std::make_shared<OrvaneConfig>()),
        batch_(list_, config_, dispatcher_),
        controller_(list_, batch_, settings_) {
    // The settings hold the same config object as the batch controller, so a change through either
    // is seen by both.
    settings_.config = config_;
    controller_.showTransientMessage = [this](const std::string& t) { transient_.push_back(t); };
    controller_.hideTransientMessage = [this] { transient_.push_back("<hidden>"); };
    controller_.clearCache = [this](const std::string& key) { cleared_.push_back(key); };
  }

  // Writes the Exif JPEG only the first time a name is asked for, so a second call returns the
  // same file.
  std::string image(const std::string& name) {
    const std::string path = files_.file(name);
    if (!testsupport::pathExists(path)) writeExifJpeg(path);
    return path;
  }
  // A row without a file behind it, for the editing rules.
  void addRow(const std::string& key, int batchID, bool checked = true) {
    ImageRow row;
    row.path = key;
    row.batchId = batchID;
    // The first four values come back as width 10, height 20 and offsets 1 and 2 in the
    // saveGUIToModel test.
    row.details = {10, 20, 1, 2, "", "", "", ""};
    row.checked = checked;
    // ASSERT in a void helper ends only the helper, and gtest still marks the test as failed.
    ASSERT_TRUE(list_.add(row));
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> k;
    for (const ImageRow& r : list_.rows()) k.push_back(r.path);
    return k;
  }
  std::vector<std::string> batches() const {
    std::vector<std::string> b;
    for (const ImageRow& r : list_.rows()) b.push_back(std::to_string(r.batchId));
    return b;
  }

  TempDir home_;
  TempDir files_;
  ScopedEnv xdg_;
  MessageBoxCapture boxes_;
  ImageList list_;
  OrvaneSettings settings_;
  std::shared_ptr<OrvaneConfig> config_;
  QueueDispatcher dispatcher_;
  BatchController batch_;
  MainFormController controller_;
  std::vector<std::string> transient_;
  std::vector<std::string> cleared_;
};

// b.jpg is passed first but A.jpg is listed first, so the files are sorted before they are added.
// The transient messages follow that sorted order and end with a hide. The expected column texts
// are whatever writeExifJpeg stores.
TEST_F(MainFormControllerTest, AddsFilesInNameOrderAsOneBatchWithSizesAndExposureData) {
  const std::string b = image("b.jpg"), a = image("A.jpg");
  ASSERT_TRUE(controller_.addImageFiles({b, a}));
  ASSERT_EQ(keys(), (std::vector<std::string>{a, b}));
  const ImageRow& row = list_.row(0);
  EXPECT_TRUE(row.checked);
  EXPECT_EQ(row.path, a);
  std::vector<std::string> shown;
  for (size_t c = 0; c < kImageColumnCount; ++c) shown.push_back(columnText(row, static_cast<ImageColumn>(c)));
  EXPECT_EQ(shown, (std::vector<std::string>{a, "1", "752", "500", "0", "0", "5.6", "1/250", "50",
                                             "2024:05:01 10:30:00"}));
  EXPECT_EQ(transient_, (std::vector<std::string>{"Adding image: " + a, "Adding image: " + b, "<hidden>"}));
  EXPECT_TRUE(boxes_.texts.empty());
}

// A second add of a listed path returns false and keeps one row. The message box gives the path
// and, on the next line, "Key is not unique in collection".
TEST_F(MainFormControllerTest, AddingAListedFileAgainShowsTheLoadErrorAndKeepsOneRow) {
  const std::string a = image("A.jpg");
  ASSERT_TRUE(controller_.addImageFiles({a}));
  EXPECT_FALSE(controller_.addImageFiles({a}));
  EXPECT_EQ(list_.count(), 1u);
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_EQ(boxes_.texts[0], "Error encountered while trying to load image: " + a + "\r\nKey is not unique in collection");
}

// One add operation with files that cannot be added: those are left out,
// the others are added, and one message names each file left out.
struct AddCase {
  const char* name;
  std::vector<std::string> listed;  // added before
  std::vector<std::string> added;   // "kind:file": img (a JPEG), text, missing
  // Rows already listed stay first, and the files added afterwards follow in name order.
  std::vector<std::string> rows;    // file names listed afterwards
  std::vector<std::pair<std::string, std::string>> refused;  // file, reason
};

class AddWithFailuresTest : public MainFormControllerTest, public ::testing::WithParamInterface<AddCase> {
 protected:
  // The engine of this build answers the raw query for files it cannot read.
  void SetUp() override { setProgramFolderOverride(ORVANE_BIN_DIR); }
  // Clears the override so that later tests use the normal program folder.
  void TearDown() override { setProgramFolderOverride(""); }
  // "kind:name": an image, a text file, or nothing written at all.
  std::string make(const std::string& kindAndName) {
    // The text before the colon chooses what is written. "missing" writes nothing but still
    // returns the path.
    const size_t colon = kindAndName.find(':');
    const std::string kind = kindAndName.substr(0, colon), name = kindAndName.substr(colon + 1);
    if (kind == "img") return image(name);
    if (kind == "text") testsupport::writeFile(files_.file(name), "shopping list\nbread\n");
    return files_.file(name);
  }
};

TEST_P(AddWithFailuresTest, TheOtherFilesAreAddedAndOneMessageNamesTheFailures) {
  const AddCase& c = GetParam();
  for (const std::string& f : c.listed) ASSERT_TRUE(controller_.addImageFiles({make(f)}));
  std::vector<std::string> names;
  for (const std::string& f : c.added) names.push_back(make(f));
  // The add returns false when any file is refused, even though the other files are added.
  EXPECT_FALSE(controller_.addImageFiles(names));
  std::vector<std::string> rows;
  for (const std::string& r : c.rows) rows.push_back(files_.file(r));
  EXPECT_EQ(keys(), rows);
  std::string expected;
  // The expected text joins one entry per refused file, in the order the case lists them, with a
  // blank line (CR LF CR LF) between entries. All of it must arrive in a single message box.
  for (const auto& [file, reason] : c.refused)
    expected += (expected.empty() ? "" : "\r\n\r\n") + std::string("Error encountered while trying to load image: ") +
                files_.file(file) + "\r\n" + reason;
  EXPECT_EQ(boxes_.texts, (std::vector<std::string>{expected}));
  EXPECT_EQ(transient_.back(), "<hidden>");
}

const char* const kNoImage = "Not a TIFF, JPEG or camera raw file that can be read";

// OneDuplicate keeps the listed b.jpg first and appends a and c after it. TextNamedAsJpeg shows
// that a .jpg name alone does not make a file acceptable.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddWithFailuresTest,
    ::testing::Values(
        AddCase{"Missing", {}, {"img:z.jpg", "missing:m.jpg", "img:a.jpg"}, {"a.jpg", "z.jpg"},
                {{"m.jpg", "File not found"}}},
        AddCase{"OneDuplicate", {"img:b.jpg"}, {"img:c.jpg", "img:b.jpg", "img:a.jpg"}, {"b.jpg", "a.jpg", "c.jpg"},
                {{"b.jpg", "Key is not unique in collection"}}},
        AddCase{"TextFile", {}, {"text:notes.txt", "img:A.jpg"}, {"A.jpg"}, {{"notes.txt", kNoImage}}},
        AddCase{"TextNamedAsJpeg", {}, {"img:b.jpg", "text:fake.jpg"}, {"b.jpg"}, {{"fake.jpg", kNoImage}}},
        AddCase{"TwoFailures", {"img:a.jpg"}, {"img:a.jpg", "missing:b.jpg", "img:c.jpg"}, {"a.jpg", "c.jpg"},
                {{"a.jpg", "Key is not unique in collection"}, {"b.jpg", "File not found"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With new IDs assigned, each addImageFiles call takes the next ID, and every file of one call
// shares it.
TEST_F(MainFormControllerTest, EachAddOperationFormsANewBatchWhenNewIDsAreAssigned) {
  config_->assignNewBatchID = true;
  ASSERT_TRUE(controller_.addImageFiles({image("a1.jpg"), image("a2.jpg")}));
  ASSERT_TRUE(controller_.addImageFiles({image("b1.jpg")}));
  ASSERT_TRUE(controller_.addImageFiles({image("c1.jpg"), image("c2.jpg"), image("c3.jpg")}));
  EXPECT_EQ(batches(), (std::vector<std::string>{"1", "1", "2", "3", "3", "3"}));
}

// With new IDs not assigned, every call joins batch 1.
TEST_F(MainFormControllerTest, EveryAddJoinsBatchOneWhenNewIDsAreNotAssigned) {
  config_->assignNewBatchID = false;
  ASSERT_TRUE(controller_.addImageFiles({image("a1.jpg")}));
  ASSERT_TRUE(controller_.addImageFiles({image("b1.jpg")}));
  EXPECT_EQ(batches(), (std::vector<std::string>{"1", "1"}));
}

struct BatchIdCase {
  const char* name;
  std::vector<int> batches;
  std::vector<size_t> selected;
  std::vector<std::string> expected;
};

class AssignBatchIdTest : public MainFormControllerTest, public ::testing::WithParamInterface<BatchIdCase> {};

// The selected rows get the lowest ID held by no row, counting the selected rows' own IDs. For
// example, {1, 3, 3} gives 2, and {1, 1} with both rows selected gives 2, not 1. Positions past
// the end are ignored.
TEST_P(AssignBatchIdTest, SelectedRowsGetTheNextFreeID) {
  const BatchIdCase& c = GetParam();
  for (size_t i = 0; i < c.batches.size(); ++i) addRow("/r" + std::to_string(i), c.batches[i]);
  controller_.assignBatchID(c.selected);
  EXPECT_EQ(batches(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssignBatchIdTest,
    ::testing::Values(
        // The selection's old ID still counts as used.
        BatchIdCase{"AllOfTheOnlyBatch", {1, 1}, {0, 1}, {"2", "2"}},
        BatchIdCase{"PartOfOneBatch", {1, 1, 1}, {1}, {"1", "2", "1"}},
        BatchIdCase{"FillsAGap", {1, 3, 3}, {1, 2}, {"1", "2", "2"}},
        BatchIdCase{"PositionPastTheEndIgnored", {1, 1}, {1, 2}, {"1", "2"}},
        BatchIdCase{"NothingSelected", {1, 2}, {}, {"1", "2"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
  const char* name;
  bool up;
  std::vector<size_t> selected;
  std::vector<std::string> order;  // of the rows a, b, c, d afterwards
  std::vector<size_t> selection;
};

class MoveRowsTest : public MainFormControllerTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveRowsTest, RowsMoveAndTheSelectionFollows) {
  const MoveCase& c = GetParam();
  for (const char* k : {"a", "b", "c", "d"}) addRow(k, 1);
  list_.setChecked(0, false);  // the check mark travels with its row
  // Returns the positions the selected rows hold afterwards. When the first row cannot move up,
  // only that row stays selected and the later selected rows do not move. The selection need not
  // be sorted: {3, 1} works like {1, 3}.
  std::vector<size_t> selection = controller_.moveListItems(c.up, c.selected);
  EXPECT_EQ(keys(), c.order);
  EXPECT_EQ(selection, c.selection);
  // The cleared check mark of a must follow that row wherever it moves.
  EXPECT_FALSE(list_.row(*list_.find("a")).checked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveRowsTest,
    ::testing::Values(
        // The first row cannot move: it stays selected and the move stops there.
        MoveCase{"UpFirstAndThird", true, {0, 2}, {"a", "b", "c", "d"}, {0}},
        MoveCase{"DownSecondAndThird", false, {1, 2}, {"a", "d", "b", "c"}, {2, 3}},
        MoveCase{"DownLast", false, {3}, {"a", "b", "c", "d"}, {3}},
        MoveCase{"UpSecondAndFourth", true, {3, 1}, {"b", "a", "d", "c"}, {0, 2}},
        MoveCase{"DownFirst", false, {0}, {"b", "a", "c", "d"}, {1}},
        MoveCase{"NothingSelected", true, {}, {"a", "b", "c", "d"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A first click sorts descending. C.jpg coming before b.jpg shows that case is ignored, because a
// byte-order descending sort would put b first. The next click, on another column, sorts ascending
// by the column's text.
TEST_F(MainFormControllerTest, FirstColumnClickSortsDescendingTheNextAscending) {
  addRow("/x/b.jpg", 2);
  addRow("/x/C.jpg", 10);
  addRow("/x/a.jpg", 1);
  controller_.columnClick(0);
  EXPECT_TRUE(controller_.sortedDescending());
  EXPECT_EQ(keys(), (std::vector<std::string>{"/x/C.jpg", "/x/b.jpg", "/x/a.jpg"}));
  controller_.columnClick(1);  // by the batch column's text: "10" before "2"
  EXPECT_FALSE(controller_.sortedDescending());
  EXPECT_EQ(batches(), (std::vector<std::string>{"1", "10", "2"}));
  controller_.columnClick(42);  // no such column: the rows stay
  EXPECT_EQ(batches(), (std::vector<std::string>{"1", "10", "2"}));
}

// clearCache is called for the highest selected position first. With {0, 2, 7} that gives c then
// a, while 7 is past the end and skipped.
TEST_F(MainFormControllerTest, RemovingClearsTheCacheOfEachRowFromTheLast) {
  for (const char* k : {"a", "b", "c", "d"}) addRow(k, 1);
  controller_.removeSelectedImages({0, 2, 7});  // 7: past the end, ignored
  EXPECT_EQ(cleared_, (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(keys(), (std::vector<std::string>{"b", "d"}));
}

// An empty list gives the dialog no files. saveGUIToModel copies every row in list order, with an
// unchecked row as useInPreview 0 and each flag as 1. The dialog files are the rows of the lowest
// batch ID, unchecked ones included.
TEST_F(MainFormControllerTest, TheModelTakesTheListAndTheDialogPreviewsTheLowestBatch) {
  EXPECT_TRUE(controller_.optionsDialogFiles().empty());
  addRow("/p/one.jpg", 2);
  addRow("/p/two.jpg", 1, false);
  addRow("/p/three.jpg", 1);
  controller_.saveGUIToModel({true, "/out/fused.tif", true});
  ASSERT_EQ(config_->imageFiles.size(), 3u);
  const ImageFile& f = config_->imageFiles[1];
  EXPECT_EQ(f.filename, "/p/two.jpg");
  EXPECT_EQ(f.batchID, 1);
  EXPECT_EQ(f.width, 10);
  EXPECT_EQ(f.height, 20);
  EXPECT_EQ(f.xOffset, 1);
  EXPECT_EQ(f.yOffset, 2);
  EXPECT_EQ(f.useInPreview, 0);
  EXPECT_EQ(config_->outputFileNameChoice, 1);
  EXPECT_EQ(config_->outputFileName, "/out/fused.tif");
  EXPECT_EQ(config_->launchOutputWhenComplete, 1);
  std::vector<ImageFile> sub = controller_.optionsDialogFiles();
  ASSERT_EQ(sub.size(), 2u);
  EXPECT_EQ(sub[0].filename, "/p/two.jpg");
  EXPECT_EQ(sub[1].filename, "/p/three.jpg");
}

// The clearCache hook records how many image files the model holds at the moment of the call. Exit
// must save the settings file under the XDG home and then call clearCache once with an empty key.
// At that call the model already holds the listed row.
TEST_F(MainFormControllerTest, ExitSavesTheProgramSettingsFileThenClearsEveryCache) {
  addRow("/p/one.jpg", 1);
  config_->jpegQuality = 77;
  std::vector<size_t> filesWhenCleared;
  controller_.clearCache = [&](const std::string& key) {
    cleared_.push_back(key);
    filesWhenCleared.push_back(config_->imageFiles.size());
  };
  ASSERT_TRUE(controller_.exitApplication({}));
  EXPECT_EQ(cleared_, (std::vector<std::string>{""}));
  EXPECT_EQ(filesWhenCleared, (std::vector<size_t>{1}));
  const std::string ini = testsupport::readFile(home_.path() + "/Orvane Pro/Orvane Pro.ini");
  EXPECT_NE(ini.find("jpegQuality=77"), std::string::npos) << ini;
}

// PATH points at a folder that holds only the engine, and no orvanepro is present, so that entry
// reads "(not found)". With no dcraw, the built-in LibRaw decoder is named, followed by the config
// text. rfind(x, 0) == 0 tests that a string starts with x.
TEST_F(MainFormControllerTest, ConfigurationInformationNamesTheBuiltInRawDecoderWithoutDcraw) {
  TempDir programDir;
  ScopedEnv path("PATH", programDir.path());
  setProgramFolderOverride(programDir.path());
  testsupport::writeFile(programDir.file("orvane"), "engine");
  const std::string text = controller_.configurationInformation();
  setProgramFolderOverride("");
  EXPECT_EQ(text.rfind("Orvane Pro " + programVersionText() + "\r\n\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("Orvane Pro Location: " + programDir.file("orvanepro") + " (not found)\r\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("Orvane Location: " + programDir.file("orvane") + " ("), std::string::npos) << text;
  EXPECT_EQ(builtinRawDecoderVersion().rfind("LibRaw 0.", 0), 0u) << builtinRawDecoderVersion();
  EXPECT_NE(text.find("Raw Decoder: " + builtinRawDecoderVersion() + " (built in)\r\n\r\n" +
                      config_->toString()),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("DCRaw"), std::string::npos) << text;
}

// A dcraw found only on the search path leaves the built-in decoder in use. A dcraw in the program
// folder is named instead, and the Raw Decoder line disappears.
TEST_F(MainFormControllerTest, ConfigurationInformationNamesAConverterPutBesideTheProgram) {
  TempDir programDir, bin;
  // A dcraw on the search path alone is not chosen.
  testsupport::writeFile(bin.file("dcraw"), "#!/bin/sh\n");
  chmod(bin.file("dcraw").c_str(), 0755);
  ScopedEnv path("PATH", bin.path());
  setProgramFolderOverride(programDir.path());
  const std::string onPath = controller_.configurationInformation();
  testsupport::writeFile(programDir.file("dcraw"), "converter");
  const std::string beside = controller_.configurationInformation();
  setProgramFolderOverride("");
  EXPECT_NE(onPath.find("Raw Decoder: LibRaw "), std::string::npos) << onPath;
  EXPECT_NE(beside.find("DCRaw Location: " + programDir.file("dcraw") + " ("), std::string::npos) << beside;
  EXPECT_EQ(beside.find("Raw Decoder"), std::string::npos) << beside;
}

// With no help page under the program folder, one message gives the path that was expected.
TEST_F(MainFormControllerTest, HelpSaysWhenItsPageIsMissing) {
  TempDir programDir;
  setProgramFolderOverride(programDir.path());
  controller_.showHelp();
  setProgramFolderOverride("");
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_EQ(boxes_.texts[0],
            "Error: Help file appears to be missing: \r\n\r\n" + programDir.path() + "/help/orvanepro_help.htm");
}

}  // namespace

namespace {

// The installed page lies under share/doc/orvane/help, next to the bin folder under the same
// prefix. A page beside the program wins when both exist. With neither present, the path beside
// the program is returned.
TEST(HelpFilePath, BesideTheProgramElseTheInstalledPage) {
  testsupport::TempDir prefix;
  const std::string bin = prefix.file("bin");
  const std::string installed = prefix.file("share/doc/orvane/help/orvanepro_help.htm");
  // mkdir -p creates the help folder beside the program and the installed help folder. The paths
  // are single-quoted for the shell.
  ASSERT_EQ(::system(("mkdir -p '" + bin + "/help' '" + prefix.file("share/doc/orvane/help") + "'").c_str()), 0);
  setProgramFolderOverride(bin);
  EXPECT_EQ(MainFormController::helpFilePath(), bin + "/help/orvanepro_help.htm");  // neither: the build layout
  testsupport::writeFile(installed, "<html></html>");
  EXPECT_EQ(MainFormController::helpFilePath(), installed);
  testsupport::writeFile(bin + "/help/orvanepro_help.htm", "<html></html>");
  EXPECT_EQ(MainFormController::helpFilePath(), bin + "/help/orvanepro_help.htm");
  setProgramFolderOverride("");
}

}  // namespace

namespace {

TEST_F(MainFormControllerTest, ClosingTheOptionsDialogAppliesItsPreviewChoicesAndConfiguration) {
  addRow("/p/a.jpg", 1);
  addRow("/p/b.jpg", 1);
  addRow("/p/a2.jpg", 2);
  auto dialogConfig = config_->clone();
  ImageFile off;
  off.filename = "/p/b.jpg";
  off.batchID = 1;
  off.useInPreview = 0;
  ImageFile otherBatch = off;
  otherBatch.filename = "/p/a2.jpg";  // listed, but in batch 2: left alone
  dialogConfig->imageFiles = {off, otherBatch};
  controller_.optionsDialogClosed(dialogConfig);
  EXPECT_TRUE(list_.row(0).checked);
  EXPECT_FALSE(list_.row(1).checked);
  EXPECT_TRUE(list_.row(2).checked);
  EXPECT_EQ(settings_.config, dialogConfig);
  EXPECT_EQ(controller_.config(), dialogConfig);
}

}  // namespace

namespace {

// File dialogs that record what they were asked and answer from a script.
struct RecordingDialogs : FileDialogs {
  std::vector<FileDialogRequest> requests;
  std::optional<SaveDialogAnswer> saveAnswer;
  // showSave returns just the name of the scripted answer, showSaveWithType returns the whole
  // answer, and showOpen always cancels. Each of them records its request.
  std::optional<std::string> showSave(const FileDialogRequest& r) override {
    requests.push_back(r);
    return saveAnswer ? std::optional<std::string>(saveAnswer->name) : std::nullopt;
  }
  std::optional<SaveDialogAnswer> showSaveWithType(const FileDialogRequest& r) override {
    requests.push_back(r);
    return saveAnswer;
  }
  std::optional<std::string> showOpen(const FileDialogRequest& r) override {
    requests.push_back(r);
    return std::nullopt;
  }
};

TEST_F(MainFormControllerTest, DialogsOpenInTheFolderOfTheAddedImages) {
  // Files from the command line or a drop set the folder as the dialog does.
  settings_.lastUsedDirectory.clear();
  // Files added directly also set lastUsedDirectory to their folder. Both dialogs that follow are
  // cancelled and return false, but both must have been asked to open that folder, given with a
  // trailing slash.
  ASSERT_TRUE(controller_.addImageFiles({image("a.jpg")}));
  EXPECT_EQ(settings_.lastUsedDirectory, files_.path());
  RecordingDialogs dialogs;
  EXPECT_FALSE(controller_.addImagesFromDialog(dialogs));
  EXPECT_FALSE(controller_.selectOutputName(dialogs));
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_EQ(dialogs.requests[0].initialFolder, files_.path() + "/");
  EXPECT_EQ(dialogs.requests[1].initialFolder, files_.path() + "/");
  EXPECT_EQ(dialogs.requests[1].filter, "TIFF File (*.tif)|*.tif|JPEG File (*.jpg)|*.jpg");
  EXPECT_EQ(dialogs.requests[1].title, "Output File Name");

  // A last folder that is gone gives way to the folder of the listed images.
  settings_.lastUsedDirectory = files_.path() + "/gone";
  // A remembered folder that no longer exists gives way to the folder of the listed images. With
  // the list empty as well, the current working directory is used.
  EXPECT_EQ(controller_.dialogFolder(), files_.path());
  list_.clear();
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(controller_.dialogFolder(), std::string(cwd));
}

// filterIndex counts the filter's type pairs from 0, so 0 adds .tif and 1 adds .jpg. A name that
// already has an extension keeps it, and a dot in a folder name does not count. An index of -1 or
// past the last pair, an empty name, and wildcard patterns such as *.* or * all leave the name
// unchanged.
TEST(OutputNameExtension, TheChosenTypesExtensionIsAddedToANameWithoutOne) {
  const std::string filter = OUTPUT_SAVE_FILTER;
  struct {
    const char* typed;
    int filterIndex;
    const char* result;
  } cases[] = {
      {"/p/fused", 1, "/p/fused.jpg"},  {"/p/fused", 0, "/p/fused.tif"},
      {"/p/fused.tif", 1, "/p/fused.tif"}, {"/p.d/fused", 1, "/p.d/fused.jpg"},
      {"/p/fused", -1, "/p/fused"},     {"/p/fused", 2, "/p/fused"},
      {"", 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(withChosenExtension(c.typed, filter, c.filterIndex), c.result) << c.typed;
  EXPECT_EQ(withChosenExtension("/p/x", "All Files|*.*|Any|*", 0), "/p/x");
  EXPECT_EQ(withChosenExtension("/p/x", "All Files|*.*|Any|*", 1), "/p/x");
}

// "fused.tiff" already has an extension, so choosing the JPEG type adds nothing to it.
TEST_F(MainFormControllerTest, BrowseAddsTheExtensionOfTheChosenType) {
  RecordingDialogs dialogs;
  dialogs.saveAnswer = SaveDialogAnswer{files_.file("fused"), 1};
  EXPECT_EQ(controller_.selectOutputName(dialogs), files_.file("fused.jpg"));
  dialogs.saveAnswer = SaveDialogAnswer{files_.file("fused.tiff"), 1};
  EXPECT_EQ(controller_.selectOutputName(dialogs), files_.file("fused.tiff"));
}

TEST_F(MainFormControllerTest, ExitRemovesThePreviewPictures) {
  const std::string picture = files_.file("Orvane Pro_preview_01.jpg");
  testsupport::writeFile(picture, "jpeg");
  // Once rememberPreviewFile has registered the file, exit must delete it from disk.
  rememberPreviewFile(picture);
  ASSERT_TRUE(controller_.exitApplication({}));
  EXPECT_FALSE(testsupport::pathExists(picture));
}

}  // namespace
