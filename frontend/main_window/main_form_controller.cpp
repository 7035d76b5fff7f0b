/*
 * Carries out the main window's actions on the image list and the shared configuration: adding
 * files through dialogs with one combined error message, removing, moving, sorting and
 * batch-numbering rows, copying the list into the configuration and taking the options dialog's
 * result back, the configuration report, help and exit. It works on the ImageList, BatchController
 * and OrvaneSettings it is given. config() always reads the current settings_.config, which
 * optionsDialogClosed may replace. Errors arrive as AppError and end in a message box or a log
 * line.
 */
#include "frontend/main_window/main_form_controller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <exception>
#include <optional>

#include "frontend/batch/image_list.h"
#include "frontend/metadata/raw_decoder_version.h"
#include "frontend/config/orvane_settings.h"
#include "frontend/config/settings_commands.h"
#include "frontend/batch/batch_controller.h"
#include "frontend/batch/image_details.h"
#include "frontend/options_dialog/preview_files.h"
#include "frontend/engine_client/raw_utils.h"
#include "frontend/util/app_error.h"
#include "frontend/util/file_checker.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/hour_glass.h"
#include "frontend/util/program_paths.h"
#include "frontend/util/sorter.h"
#include "frontend/util/utilities.h"

// Pairs of description and pattern list separated by '|'; withChosenExtension depends on this
// layout.
const char* const IMAGE_OPEN_FILTER =
    "Images (*.jpg *.jpeg *.tif *.tiff *.dng *.cr2 *.crw *.nef *.arw *.orf *.rw2 *.pef *.raf)|"
    "*.jpg;*.jpeg;*.tif;*.tiff;*.dng;*.cr2;*.crw;*.nef;*.arw;*.orf;*.rw2;*.pef;*.raf;"
    "*.JPG;*.JPEG;*.TIF;*.TIFF;*.DNG;*.CR2;*.CRW;*.NEF;*.ARW;*.ORF;*.RW2;*.PEF;*.RAF|"
    "All Files|*.*";

const char* const OUTPUT_SAVE_FILTER = "TIFF File (*.tif)|*.tif|JPEG File (*.jpg)|*.jpg";

// Adds the extension of the chosen filter's first pattern when the name has none. With
// OUTPUT_SAVE_FILTER and index 1, the pattern is parts[3] = "*.jpg", so "out" becomes "out.jpg".
// "out.tif" is unchanged, and "*.*" adds nothing because it has a second '*'.
std::string withChosenExtension(const std::string& name, const std::string& filter, int filterIndex) {
  if (name.empty() || filterIndex < 0 || fileNameExtensionDot(name) != std::string::npos) return name;
  const std::vector<std::string> parts = splitToCollection(filter, "|");
  const size_t patternAt = static_cast<size_t>(filterIndex) * 2 + 1;
  if (patternAt >= parts.size()) return name;
  // Only the first pattern of a ';' list is used: "*.jpg;*.jpeg" gives "*.jpg".
  const std::string pattern = parts[patternAt].substr(0, parts[patternAt].find(';'));
  const size_t dot = pattern.rfind('.');
  if (pattern.rfind("*.", 0) != 0 || dot + 1 >= pattern.size() || pattern.find('*', 1) != std::string::npos)
    return name;
  return name + pattern.substr(dot);
}

namespace {

const std::string NEWLINE = "\r\n";

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string currentDirectory() {
  char cwd[4096];
  // "/" when getcwd fails, for example when the path does not fit the 4096-byte buffer.
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string("/");
}

// " (modification date and time)" of a file, or " (not found)".
std::string modificationNote(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return " (not found)";
  std::tm local{};
  ::localtime_r(&st.st_mtime, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(" (") + text + ")";
}

}  // namespace

std::string programVersionText() { return ORVANE_VERSION; }

MainFormController::MainFormController(ImageList& list, BatchController& batch,
                                         OrvaneSettings& settings)
    : list_(list), batch_(batch), settings_(settings) {}

std::shared_ptr<OrvaneConfig> MainFormController::config() const { return settings_.config; }

// ---- adding ----------------------------------------------------------------------------

bool MainFormController::addImagesFromDialog(FileDialogs& dialogs) {
  try {
    FileDialogRequest request;
    request.title = "Open Image File(s)";
    request.initialFolder = addTrailingSlash(dialogFolder());
    request.filter = IMAGE_OPEN_FILTER;
    request.fileMustExist = true;
    request.maxFileNameLength = 8192;
    std::optional<std::vector<std::string>> names = dialogs.showOpenMany(request);
    if (!names || names->empty()) {
      debugLog(errorDescription(AppErrorCode::Cancel));
      return false;
    }
    HourGlass busy;
    return addImageFiles(*names);
  } catch (const AppError& e) {
    showMessageBox(e.description(), "AddImageFile Error: " + std::to_string(e.number()));
  }
  return false;
}

bool MainFormController::addImageFiles(const std::vector<std::string>& names) {
  // One batch id is drawn for the whole add and used only when assignNewBatchID is set; otherwise
  // every file goes to batch 1.
  const int32_t id = batch_.getNextBatchID();
  std::vector<std::string> sorted = names;
  // Files are added in sorted order, so the first successful file in that order sets the
  // remembered folder.
  Sorter::sortCollection(sorted);
  std::vector<LoadFailure> failures;
  bool folderTaken = false;
  for (const std::string& name : sorted) {
    if (showTransientMessage) showTransientMessage("Adding image: " + name);
    const int32_t batch = config()->assignNewBatchID ? id : 1;
    if (std::optional<LoadFailure> failure = addImageRow(name, batch)) {
      failures.push_back(*failure);
    } else if (!folderTaken) {
      folderTaken = true;
      const std::string folder = FileChecker::pathName(name);
      if (!folder.empty()) settings_.lastUsedDirectory = folder;
    }
  }
  if (hideTransientMessage) hideTransientMessage();
  if (failures.empty()) return true;
  // One message for the whole add, naming every file left out.
  setBusyCursor(false);  // the message is no busy time
  std::string text;
  // Failure texts are joined with a blank line. A single failure keeps its own title; several
  // share "Load Error".
  for (const LoadFailure& f : failures) text += (text.empty() ? "" : NEWLINE + NEWLINE) + f.text;
  showMessageBox(text, failures.size() == 1 ? failures.front().title : std::string("Load Error"));
  return false;
}

bool MainFormController::addImageFile(const std::string& name, int32_t batchID) {
  std::optional<LoadFailure> failure = addImageRow(name, batchID);
  if (failure) {
    setBusyCursor(false);
    showMessageBox(failure->text, failure->title);
  }
  return !failure;
}

std::optional<MainFormController::LoadFailure> MainFormController::addImageRow(const std::string& name,
                                                                                int32_t batchID) {
  HourGlass busy;
  try {
    // Duplicates are rejected before the disk is looked at.
    if (list_.find(name))
      throw AppError(AppErrorCode::KeyNotUnique, "Key is not unique in collection");
    struct stat st {};
    // A folder or a missing path both report FileNotFound.
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw makeAppError(AppErrorCode::FileNotFound);
    ImageDetails columns = readImageDetails(name);
    if (!isReadableImage(columns))
      throw AppError(AppErrorCode::BadFileFormat, "Not a TIFF, JPEG or camera raw file that can be read");
    list_.add(makeImageRow(name, batchID, columns));
    return std::nullopt;
  } catch (const AppError& e) {
    // Every AppError becomes a LoadFailure for the caller to show; other exceptions pass through.
    return LoadFailure{"Error encountered while trying to load image: " + name + NEWLINE + e.description(),
                       "Load Error: " + std::to_string(e.number())};
  }
}

std::string MainFormController::dialogFolder() const {
  struct stat st {};
  const std::string& last = settings_.lastUsedDirectory;
  // The last used folder is taken only if it has at least two characters and is still a folder;
  // otherwise the first row's folder, otherwise the current directory.
  if (last.size() >= 2 && ::stat(last.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return last;
  if (list_.count() > 0) {
    const std::string folder = FileChecker::pathName(list_.row(0).path);
    if (!folder.empty()) return folder;
  }
  return currentDirectory();
}

std::optional<std::string> MainFormController::selectOutputName(FileDialogs& dialogs) {
  try {
    FileDialogRequest request;
    request.title = "Output File Name";
    request.initialFolder = addTrailingSlash(dialogFolder());
    request.filter = OUTPUT_SAVE_FILTER;
    std::optional<SaveDialogAnswer> answer = dialogs.showSaveWithType(request);
    // Cancelling counts as an error, so it is logged and gives nullopt.
    if (!answer || answer->name.empty()) throw makeAppError(AppErrorCode::Cancel);
    return withChosenExtension(answer->name, request.filter, answer->filterIndex);
  } catch (const AppError& e) {
    debugLog("selectOutputName error " + std::to_string(e.number()) + ": " + e.description());
  }
  return std::nullopt;
}

// ---- editing the list ---------------------------------------------------------------------

void MainFormController::removeSelectedImages(const std::vector<size_t>& selected) {
  std::vector<size_t> rows = selected;
  // Rows are removed from the highest index down, so each removal leaves the lower indices still
  // valid; indices past the end are skipped.
  std::sort(rows.begin(), rows.end());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (*it >= list_.count()) continue;
    // The cache is cleared while the row's path can still be read.
    if (clearCache) clearCache(list_.row(*it).path);
    list_.remove(*it);
  }
}

std::vector<size_t> MainFormController::moveListItems(bool up, const std::vector<size_t>& selected) {
  std::vector<size_t> rows = selected;
  std::sort(rows.begin(), rows.end());
  // Duplicates are dropped. A move down works from the bottom so a row already moved is not
  // swapped again. For example, rows {2,3} moved up become {1,2}.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<size_t> result;
  if (rows.empty()) return result;
  if (!up) std::reverse(rows.begin(), rows.end());
  for (size_t r : rows) {
    const bool atEdge = up ? r == 0 : r + 1 >= list_.count();
    // The edge row is handled first, because up sorts ascending and down is reversed. So a
    // selection touching the edge moves nothing: up with {0,3} returns {0}, and row 3 stays.
    if (atEdge) {
      result.push_back(r);
      break;
    }
    const size_t target = up ? r - 1 : r + 1;
    // A failed swap ends the move; the result holds only the rows already moved.
    if (!list_.swapRows(r, target)) {
      debugLog("movelistItems error: " + std::to_string(errorNumber(AppErrorCode::PathFileAccess)) + ": rows could not be exchanged");
      break;
    }
    result.push_back(target);
  }
  std::sort(result.begin(), result.end());
  return result;
}

void MainFormController::assignBatchID(const std::vector<size_t>& selected) {
  // All selected rows share one new batch id; indices past the end are skipped.
  const int32_t id = batch_.getNextBatchID();
  for (size_t r : selected)
    if (r < list_.count()) list_.setBatchId(r, id);
}

void MainFormController::columnClick(size_t column) {
  // The direction flips on every click, even for a column out of range, so the next valid click
  // sorts the other way.
  sortedDescending_ = !sortedDescending_;
  if (column >= kImageColumnCount) return;
  const bool descending = sortedDescending_;
  const ImageColumn by = static_cast<ImageColumn>(column);
  list_.sortRows([by, descending](const ImageRow& a, const ImageRow& b) {
    // Lowercased column text is compared as text, so numbers sort as strings: "10" comes before
    // "9".
    const std::string ta = lowerCase(columnText(a, by));
    const std::string tb = lowerCase(columnText(b, by));
    return descending ? tb < ta : ta < tb;
  });
}

// ---- the configuration ----------------------------------------------------------------------

void MainFormController::saveGUIToModel(const OutputChoice& output) {
  std::shared_ptr<OrvaneConfig> c = config();
  // The configuration's file list is rebuilt from the rows in list order.
  c->imageFiles.clear();
  for (const ImageRow& row : list_.rows()) {
    ImageFile f;
    f.filename = row.path;
    f.batchID = row.batchId;
    f.width = row.details.width;
    f.height = row.details.height;
    f.xOffset = row.details.xOffset;
    f.yOffset = row.details.yOffset;
    f.useInPreview = row.checked ? 1 : 0;
    c->imageFiles.push_back(f);
  }
  c->outputFileNameChoice = output.manual ? 1 : 0;
  c->outputFileName = output.name;
  c->launchOutputWhenComplete = output.launchFinalImage ? 1 : 0;
}

std::vector<ImageFile> MainFormController::optionsDialogFiles() const {
  const std::vector<ImageFile>& files = config()->imageFiles;
  // Starting at 9999, only files of the lowest batch id are returned; an empty list gives nothing,
  // and so do files whose ids are all above 9999.
  int32_t minID = 9999;
  for (const ImageFile& f : files) minID = std::min(minID, f.batchID);
  std::vector<ImageFile> sub;
  for (const ImageFile& f : files)
    if (f.batchID == minID) sub.push_back(f);
  return sub;
}

void MainFormController::optionsDialogClosed(const std::shared_ptr<OrvaneConfig>& dialogConfig) {
  if (!dialogConfig) return;
  // A row's check mark is set only when both its batch id and its path match. The dialog's
  // configuration then becomes the current one, which config() returns from now on.
  for (const ImageFile& f : dialogConfig->imageFiles)
    for (size_t r = 0; r < list_.count(); ++r)
      if (list_.row(r).batchId == f.batchID && list_.row(r).path == f.filename)
        list_.setChecked(r, f.useInPreview != 0);
  settings_.config = dialogConfig;
}

std::string MainFormController::configurationInformation() const {
  const std::string folder = addTrailingSlash(getProgramFolder());
  std::string text = std::string(APP_TITLE) + " " + programVersionText() + NEWLINE + NEWLINE;
  // Each program file is reported with its modification time, or "(not found)".
  text += "Orvane Pro Location: " + folder + "orvanepro" + modificationNote(folder + "orvanepro") + NEWLINE;
  text += "Orvane Location: " + folder + "orvane" + modificationNote(folder + "orvane") + NEWLINE;
  // A RawUtils is made only to read the converter location it sets up.
  RawUtils raw;
  if (raw.usesBuiltinDecoder()) {
    text += "Raw Decoder: " + builtinRawDecoderVersion() + " (built in)";
  } else {
    text += "DCRaw Location: " + raw.dcrawLocation;
    text += raw.isDCRawInstalled() ? modificationNote(raw.dcrawLocation) : " (not installed)";
  }
  text += NEWLINE + NEWLINE;
  text += config()->toString();
  return text;
}

// ---- help and exit -------------------------------------------------------------------------

std::string MainFormController::helpFilePath() {
  const std::string folder = getProgramFolder();
  const std::string beside = folder + "/help/orvanepro_help.htm";
  const std::string installed = FileChecker::pathName(folder) + "/share/doc/orvane/help/orvanepro_help.htm";
  // The installed help file is used only when the one beside the program is missing and the
  // installed one exists. Otherwise the path beside the program is returned even if it is missing,
  // so showHelp can name it in its message.
  if (!FileChecker::fileExists(beside) && FileChecker::fileExists(installed)) return installed;
  return beside;
}

void MainFormController::showHelp() const {
  const std::string path = helpFilePath();
  if (FileChecker::fileExists(path))
    openFileOrLocation(path, "");
  else
    showMessageBox("Error: Help file appears to be missing: " + NEWLINE + NEWLINE + path, APP_TITLE,
                   MsgBoxIcon::Information);
}

bool MainFormController::exitApplication(const OutputChoice& output) {
  try {
    debugLog(std::string("Exiting ") + APP_TITLE);
    // The list goes into the configuration before the settings are written, and only then are
    // caches and preview files removed. An exception stops the remaining steps and returns false.
    saveGUIToModel(output);
    settings_.saveToDisk("");
    if (clearCache) clearCache("");
    removePreviewFiles();
    return true;
  } catch (const AppError& e) {
    showMessageBox("Error " + std::to_string(e.number()) + " exiting application: " + e.description());
  } catch (const std::exception& e) {
    showMessageBox("Error " + std::to_string(errorNumber(AppErrorCode::PathFileAccess)) + " exiting application: " + e.what());
  }
  return false;
}
