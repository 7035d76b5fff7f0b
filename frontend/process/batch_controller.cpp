#include "frontend/process/batch_controller.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/model/orvane_config.h"
#include "frontend/util/conversions.h"
#include "frontend/util/file_checker.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/keyboard_utils.h"
#include "frontend/util/list_row_model.h"
#include "frontend/util/sorter.h"
#include "frontend/util/utilities.h"

namespace {

const std::string CRLF = "\r\n";

int32_t batchIdOf(const cListRow& row) {
  if (row.subItems.size() < COL_BATCH) return 0;
  return toInt32Rounded(parseLeadingNumber(row.subItems[COL_BATCH - 1]));
}

std::string fourDigits(int32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", id);
  return text;
}

// The number at the start of text (0 when none), rounded ties to even.
double leadingWhole(const std::string& text) { return roundHalfEven(parseLeadingNumber(text)); }

}  // namespace

cBatchController::cBatchController(cListRowModel& list, std::shared_ptr<cOrvaneConfig> cfg)
    : config(std::move(cfg)), list_(list) {}

void cBatchController::pump() {
  if (eventPump) eventPump();
}

void cBatchController::appendConsole(const std::string& text) {
  if (console != nullptr) console->appendMessage(text);
}

// ---- batch IDs and names ---------------------------------------------------

std::vector<int32_t> cBatchController::getUsedBatchIDs() const {
  std::vector<int32_t> ids;
  for (const auto& row : list_.rows()) {
    int32_t id = batchIdOf(row);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

int32_t cBatchController::getNextBatchID() const {
  std::vector<int32_t> used = getUsedBatchIDs();
  for (int32_t id = 1; id <= 9999; ++id)
    if (std::find(used.begin(), used.end(), id) == used.end()) return id;
  return 10000;
}

std::vector<std::string> cBatchController::getBatchFiles(int32_t batchID) const {
  std::vector<std::string> files;
  for (const auto& row : list_.rows())
    if (row.checked && batchIdOf(row) == batchID) files.push_back(row.key);
  return files;
}

std::string cBatchController::getAutoOutputName(const std::vector<std::string>& files) {
  if (files.empty()) return "";
  return cFileChecker::removeExtension(files.front()) + "_" +
         cFileChecker::removeExtension(cFileChecker::ShortName(files.back())) + ".tif";
}

std::string cBatchController::outputNameFor(int32_t id, size_t batchCount,
                                            const std::vector<std::string>& files) const {
  if (!outputManual) return getAutoOutputName(files);
  if (batchCount <= 1) return outputName;
  // The number goes before the extension of the file name; a '.' in a
  // folder name is no extension, and a name without one gets none.
  size_t nameStart = outputName.size() - cFileChecker::ShortName(outputName).size();
  size_t dot = outputName.rfind('.');
  std::string numbered = "_" + fourDigits(id);
  if (dot == std::string::npos || dot < nameStart) return outputName + numbered;
  return outputName.substr(0, dot) + numbered + outputName.substr(dot);
}

// ---- the run -------------------------------------------------------------------

void cBatchController::processButtonClick() {
  auto setRunState = [this](const char* caption, uint32_t colour) {
    processButtonCaption = caption;
    processButtonColour = colour;
    if (onRunStateChanged) onRunStateChanged();
  };
  if (processButtonCaption == CAPTION_RUNNING) {
    setRunState(CAPTION_STOPPING, COLOUR_STOPPING);
    pump();
  } else if (processButtonCaption == CAPTION_IDLE) {
    setRunState(CAPTION_RUNNING, COLOUR_RUNNING);
    stdoutLog.clear();
    processBatches();
    setRunState(CAPTION_IDLE, COLOUR_IDLE);
  }
  setProgress(-1);
}

void cBatchController::processBatches() {
  std::vector<int32_t> idNumbers = getUsedBatchIDs();
  std::vector<std::string> idTexts;
  for (int32_t id : idNumbers) idTexts.push_back(std::to_string(id));
  cSorter::SortCollection(idTexts);  // by text: 10 before 2
  const size_t count = idTexts.size();
  const std::string countText = std::to_string(count);

  if (console != nullptr) console->clear();
  clearStatus(-1);
  lastCreated.clear();
  lastErrorCode = 0;
  commandsRun.clear();

  runner_ = std::make_unique<cProcessRunner>();
  runner_->priority = PRIORITY_IDLE;
  runner_->eventPump = eventPump;
  runner_->launchDirectory = launchDirectory;
  if (console != nullptr)
    runner_->addListener([this](const std::string& m) { console->procListener_stdOutArrived(m); });
  runner_->addListener([this](const std::string& m) { procListener_stdOutArrived(m); });

  std::string name;
  for (size_t i = 1; i <= count; ++i) {
    int32_t id = std::atoi(idTexts[i - 1].c_str());
    std::vector<std::string> files = getBatchFiles(id);
    if (files.empty()) continue;  // nothing is shown for an empty batch

    const std::string nFiles = std::to_string(files.size());
    // Output of the previous batch first, so the console keeps its order.
    if (console != nullptr) console->flushBuffer();
    std::string header = CRLF + "[" + std::to_string(i) + "/" + countText + "] Processing batch:  " +
                         nFiles + " images" + CRLF + CRLF;
    for (size_t j = 1; j <= files.size(); ++j)
      header += "  [" + std::to_string(j) + "/" + nFiles + "] " + files[j - 1] + CRLF;
    header += CRLF + CRLF + "Please wait while processing completes..." + CRLF + CRLF;
    appendConsole(header);

    name = outputNameFor(id, count, files);
    setStatusText("Processing batch " + std::to_string(i) + "/" + countText, 2);
    EngineCommand cmd = buildEngineCommandLine(*config, files, false, isShiftKeyDown(), name, {},
                                               enginePath);
    commandsRun.push_back(cmd.text);
    debugLog("Running Orvane with command: " + cmd.text);
    runner_->priority = PRIORITY_IDLE;
    pump();
    int32_t rc = runner_->ExecuteApp(cmd.argv);
    lastCreated = name;
    if (rc != 0) {
      lastErrorCode = rc;
      showMessageBox("An error was encountered processing batch " + std::to_string(id) + CRLF + CRLF +
                         "Processing returned : " + std::to_string(rc) + CRLF,
                     APP_TITLE, MsgBoxIcon::Error);
      setStatusText("Batch " + std::to_string(id) + " Error: " + std::to_string(rc), 2);
      break;
    }
    if (processButtonCaption != CAPTION_RUNNING) {
      if (console != nullptr) console->flushBuffer();
      appendConsole(CRLF + "Processing Cancelled");
      return;
    }
    if (launchFinalImage) OpenFileOrLocation(name, "");
  }

  if (console != nullptr) console->flushBuffer();
  appendConsole(CRLF + "Processing Complete!");
  clearStatus(-1);
  setStatusText("Last created: " + name, 1);
}

// ---- progress ----------------------------------------------------------------------

void cBatchController::procListener_stdOutArrived(const std::string& message) {
  stdoutLog += message;
  long long now = clock ? clock() : tickCountMs();
  if (now - lastProgressTicks <= 500) return;
  lastProgressTicks = now;
  int value = progressFromLog();
  if (value >= 0) setProgress(value);
}

int cBatchController::progressFromLog() const {
  size_t collapsing = stdoutLog.rfind("Collapsing");
  size_t bracket = stdoutLog.rfind(']');
  // 1-based positions, 0 for "not found".
  size_t p = collapsing == std::string::npos ? 0 : collapsing + 1;
  size_t b = bracket == std::string::npos ? 0 : bracket + 1;
  double k = 0, n = 0;
  if (b > 0) {
    size_t slash = stdoutLog.rfind('/', b - 1);
    if (slash != std::string::npos) {
      size_t open = stdoutLog.rfind('[', slash);
      size_t o = open == std::string::npos ? 0 : open + 1;  // the text starts after it
      k = leadingWhole(stdoutLog.substr(o, slash - o));
      n = leadingWhole(stdoutLog.substr(slash + 1, bracket - slash - 1));
    }
  }
  double value;
  if (b > 0 && p < b) {
    if (n + 2 == 0) return -1;
    value = k * 100 / (n + 2);
  } else if (p > 0 && b < p) {
    if (n + 2 == 0) return -1;
    value = (n * 100 + 100) / (n + 2);
  } else {
    return -1;
  }
  return static_cast<int>(roundHalfEven(value));
}

void cBatchController::setProgress(int value) {
  if (progressBar == nullptr) return;
  if (value < 0)
    progressBar->hide();
  else
    progressBar->show(std::min(value, 100));
}

// ---- status bar --------------------------------------------------------------------------

void cBatchController::setStatusText(const std::string& text, int panel) {
  if (statusBar != nullptr) statusBar->setPanelText(panel == 2 ? 2 : 1, text);
  pump();
}

void cBatchController::clearStatus(int panel) {
  if (statusBar == nullptr) return;
  if (panel == -1) {
    for (int i = 1; i <= statusBar->panelCount(); ++i) statusBar->setPanelText(i, "");
  } else if (panel >= 1 && panel <= statusBar->panelCount()) {
    statusBar->setPanelText(panel, "");
  }
}

// ---- temporary files ---------------------------------------------------------------------

std::string getTempDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string dir = (base != nullptr && *base != '\0') ? base : "/tmp";
  if (dir.back() != '/') dir += '/';
  const uid_t uid = ::geteuid();
  dir += "orvane-" + std::to_string(uid);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    debugLog("getTempDirectory: cannot create " + dir + ": " + std::strerror(errno));
    return "";
  }
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0 || S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) ||
      info.st_uid != uid) {
    debugLog("getTempDirectory: refusing to use " + dir +
             ": not a private folder of this user");
    return "";
  }
  return dir + '/';
}

void cBatchController::clearCache(const std::string& key) {
  std::string dir = getTempDirectory();
  if (dir.empty()) {
    debugLog("clearCache error: 76: Path not found");
    return;
  }
  std::vector<std::string> names;
  if (!key.empty())
    names.push_back(key);
  else if (config)
    for (const auto& f : config->cFileCol) names.push_back(f.filename);

  for (const auto& f : names) {
    std::string base = cFileChecker::removeExtension(cFileChecker::ShortName(f));
    debugLog("Removing " + dir + base + "*.*");
    // Files named base + anything + "." + anything, matched literally (a
    // '*' or '?' in a file name is no wildcard), plain files only.
    int removed = 0;
    if (!base.empty()) {
      DIR* folder = ::opendir(dir.c_str());
      if (folder == nullptr) {
        debugLog("clearCache error: 76: Path not found");
        return;
      }
      while (dirent* e = ::readdir(folder)) {
        std::string entry = e->d_name;
        if (entry.compare(0, base.size(), base) != 0 ||
            entry.find('.', base.size()) == std::string::npos)
          continue;
        struct stat info {};
        std::string path = dir + entry;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
      }
      ::closedir(folder);
    }
    if (removed == 0) {
      // As before: a name without files ends the clean-up.
      debugLog("clearCache error: 53: File not found");
      return;
    }
  }
}
