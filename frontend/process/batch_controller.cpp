/*
 * Runs the image list's batches through the engine, one engine process per batch ID, in the order
 * of the IDs' text. processButtonClick starts a run when idle and sets Stopping while one is
 * running. processBatches builds each command, runs it with a ProcessRunner and records the names
 * created, the failed batches and the outcome. Engine output reaches the console through its own
 * splitter and this object through splitter_, whose progress lines set lastProgress_. pump hands
 * control to eventPump during the run, so a second click can be handled while processBatches is
 * still running.
 */
#include "frontend/process/batch_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "frontend/batch/image_list.h"
#include "frontend/model/orvane_config.h"
#include "frontend/util/conversions.h"
#include "frontend/util/file_checker.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/keyboard_utils.h"
#include "frontend/util/sorter.h"
#include "frontend/util/utilities.h"

namespace {

// Console and message texts use CR LF line ends throughout.
const std::string CRLF = "\r\n";

std::string fourDigits(int32_t id) {
  char text[16];
  // Pads to at least four digits: 7 becomes 0007, and 10000 keeps all five digits.
  std::snprintf(text, sizeof text, "%04d", id);
  return text;
}

}  // namespace

BatchController::BatchController(ImageList& list, std::shared_ptr<OrvaneConfig> cfg)
    : config(std::move(cfg)), list_(list) {
  splitter_.onMachineLine = [this](const std::string& word, const std::string& value) {
    // A progress value that progressPercent rejects (negative) leaves the last value in place.
    if (word == "progress" && progressPercent(value) >= 0) lastProgress_ = progressPercent(value);
  };
}

void BatchController::pump() {
  // With no eventPump set, pumping does nothing.
  if (eventPump) eventPump();
}

void BatchController::appendConsole(const std::string& text) {
  if (console != nullptr) console->appendMessage(text);
}

// ---- batch IDs and names ---------------------------------------------------

std::vector<int32_t> BatchController::getUsedBatchIDs() const {
  std::vector<int32_t> ids;
  // Rows are taken whether checked or not, so an ID whose rows are all unchecked still appears and
  // later yields an empty batch. The distinct IDs keep the order in which they first appear.
  for (const auto& row : list_.rows()) {
    const int32_t id = row.batchId;
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

int32_t BatchController::getNextBatchID() const {
  std::vector<int32_t> used = getUsedBatchIDs();
  // The lowest free ID from 1 to 9999; 10000 once all are used.
  for (int32_t id = 1; id <= 9999; ++id)
    if (std::find(used.begin(), used.end(), id) == used.end()) return id;
  return 10000;
}

std::vector<std::string> BatchController::getBatchFiles(int32_t batchID) const {
  std::vector<std::string> files;
  for (const auto& row : list_.rows())
    if (row.checked && row.batchId == batchID) files.push_back(row.path);
  return files;
}

std::string BatchController::getAutoOutputName(const std::vector<std::string>& files) {
  if (files.empty()) return "";
  // Only the file names' extensions go: a '.' in a folder name stays.
  return removeFileNameExtension(files.front()) + "_" +
         removeFileNameExtension(FileChecker::shortName(files.back())) + ".tif";
}

std::string BatchController::outputNameFor(int32_t id, size_t batchCount,
                                            const std::vector<std::string>& files) const {
  if (!outputManual) return getAutoOutputName(files);
  // A single batch ID uses the typed name as is. Example: out.tif for batch 7 of several becomes
  // out_0007.tif.
  if (batchCount <= 1) return outputName;
  // The number goes before the extension of the file name; a name without
  // one gets none.
  size_t dot = fileNameExtensionDot(outputName);
  std::string numbered = "_" + fourDigits(id);
  if (dot == std::string::npos) return outputName + numbered;
  return outputName.substr(0, dot) + numbered + outputName.substr(dot);
}

// ---- the run -------------------------------------------------------------------

const char* captionFor(RunState state) {
  // Idle, and any value not listed, gets the idle caption; colourFor below follows the same rule.
  switch (state) {
    case RunState::Running: return CAPTION_RUNNING;
    case RunState::Stopping: return CAPTION_STOPPING;
    case RunState::Idle: break;
  }
  return CAPTION_IDLE;
}

uint32_t colourFor(RunState state) {
  switch (state) {
    case RunState::Running: return COLOUR_RUNNING;
    case RunState::Stopping: return COLOUR_STOPPING;
    case RunState::Idle: break;
  }
  return COLOUR_IDLE;
}

void BatchController::setRunState(RunState state) {
  runState_ = state;
  if (onRunStateChanged) onRunStateChanged();
}

void BatchController::processButtonClick() {
  // A click during a run only marks Stopping. The loop checks it after the current engine process
  // returns; stopEngine is what terminates the process itself.
  if (runState_ == RunState::Running) {
    setRunState(RunState::Stopping);
    pump();
  } else if (runState_ == RunState::Idle) {
    if (outputNameMissing()) {
      showMessageBox("Please specify an output file name", APP_TITLE, MsgBoxIcon::Exclamation);
      if (onOutputNameMissing) onOutputNameMissing();
      return;
    }
    // The whole run happens inside this call, so Idle is set again only after it completed, failed
    // or was cancelled.
    setRunState(RunState::Running);
    stdoutLog.clear();
    processBatches();
    setRunState(RunState::Idle);
  }
  // Reached on every click, including a stop click handled during the run, so the bar is hidden
  // then as well.
  setProgress(-1);
}

bool BatchController::outputNameMissing() const {
  // Only a manual name that is empty or all spaces and tabs counts as missing.
  return outputManual && outputName.find_first_not_of(" \t") == std::string::npos;
}

void BatchController::stopEngine() {
  // Sets the state without calling onRunStateChanged. engineStopped_ makes the killed engine's
  // nonzero return code count as a cancel rather than an error.
  if (runState_ == RunState::Idle) return;
  runState_ = RunState::Stopping;
  engineStopped_ = true;
  if (runner_) runner_->terminateChild();
}

namespace {

// The console lines that open batch i of count.
std::string batchHeader(size_t i, size_t count, const std::vector<std::string>& files) {
  const std::string nFiles = std::to_string(files.size());
  std::string header = CRLF + "[" + std::to_string(i) + "/" + std::to_string(count) +
                       "] Processing batch:  " + nFiles + " images" + CRLF + CRLF;
  for (size_t j = 1; j <= files.size(); ++j)
    header += "  [" + std::to_string(j) + "/" + nFiles + "] " + files[j - 1] + CRLF;
  return header + CRLF + CRLF + "Please wait while processing completes..." + CRLF + CRLF;
}

}  // namespace

void BatchController::processBatches() {
  // IDs are sorted as text and read back with atoi, so IDs 1, 2 and 10 run in the order 1, 10, 2.
  std::vector<int32_t> idNumbers = getUsedBatchIDs();
  std::vector<std::string> idTexts;
  for (int32_t id : idNumbers) idTexts.push_back(std::to_string(id));
  Sorter::sortCollection(idTexts);  // by text: 10 before 2
  const size_t count = idTexts.size();
  // Every batch of the run is built from runConfig, taken once before the loop.
  const std::shared_ptr<OrvaneConfig> runConfig = config->clone();

  if (console != nullptr) console->clear();
  clearStatus(-1);
  lastCreated.clear();
  created.clear();
  lastErrorCode = 0;
  lastOutcome = RunOutcome::None;
  failedBatches.clear();
  commandsRun.clear();
  engineStopped_ = false;

  // A new runner for each run. The console listener gets its own splitter, so its state is never
  // shared with splitter_.
  runner_ = std::make_unique<ProcessRunner>();
  runner_->priority = ProcessPriority::Idle;
  runner_->eventPump = eventPump;
  runner_->launchDirectory = launchDirectory;
  if (console != nullptr) {
    // The console shows the human lines only.
    auto shown = std::make_shared<EngineOutputSplitter>();
    runner_->addListener([this, shown](const std::string& m) { console->procListener_stdOutArrived(shown->split(m)); });
  }
  runner_->addListener([this](const std::string& m) { procListener_stdOutArrived(m); });

  std::vector<std::string> openFailures;  // of "Show final image when complete"
  // i counts places in the sorted ID list, so the header's [i/count], and the numbering in
  // outputNameFor, include skipped empty batches.
  for (size_t i = 1; i <= count; ++i) {
    int32_t id = std::atoi(idTexts[i - 1].c_str());
    std::vector<std::string> files = getBatchFiles(id);
    if (files.empty()) continue;  // nothing is shown for an empty batch

    // Output of the previous batch first, so the console keeps its order.
    if (console != nullptr) console->flushBuffer();
    appendConsole(batchHeader(i, count, files));

    const std::string name = outputNameFor(id, count, files);
    setStatusText("Processing batch " + std::to_string(i) + "/" + std::to_string(count), 2);
    EngineCommand cmd = buildEngineCommandLine(*runConfig, files, false, isShiftKeyDown(), name, {},
                                               enginePath);
    commandsRun.push_back(cmd.text);
    debugLog("Running Orvane with command: " + cmd.text);
    runner_->priority = ProcessPriority::Idle;
    // Reset for each batch, so progress from the previous engine run is not carried over.
    splitter_.reset();
    lastProgress_ = -1;
    pump();
    int32_t rc = runner_->execute(withMachineLines(cmd.argv));
    // Any nonzero code is a cancel when stopEngine was called, and otherwise an error of this
    // batch.
    if (rc != 0 && engineStopped_) {
      // Stopped on request: a cancelled run, not an engine error.
      lastErrorCode = rc;
      finishCancelled("Batch " + std::to_string(id) + " stopped" + CRLF);
      return;
    }
    if (rc != 0) {
      lastErrorCode = rc;
      failedBatches.push_back({id, rc});
      showMessageBox("An error was encountered processing batch " + std::to_string(id) + CRLF + CRLF +
                         "Processing returned : " + std::to_string(rc) + CRLF,
                     APP_TITLE, MsgBoxIcon::Error);
      setStatusText("Batch " + std::to_string(id) + " Error: " + std::to_string(rc), 2);
      // The first failing batch ends the loop; later batches are not run, and names already in
      // created stay.
      break;
    }
    lastCreated = name;
    created.push_back(name);
    // A stop click during this batch lands here after it finished: its result counts as written
    // and the run ends as cancelled.
    if (runState_ != RunState::Running) {
      finishCancelled("");
      return;
    }
    if (launchFinalImage) openResult(name, openFailures);
  }
  if (!openFailures.empty()) {
    // One notice for the whole run, which it does not hold up.
    const std::string text = openFailures.front() + CRLF + CRLF + "Results not shown: " +
                             std::to_string(openFailures.size());
    if (showNotice)
      showNotice(text);
    else
      showMessageBox(text, APP_TITLE, MsgBoxIcon::Exclamation);
  }

  if (console != nullptr) console->flushBuffer();
  if (!failedBatches.empty()) {
    // Only a run whose every batch succeeded is complete.
    std::string text = CRLF + "Processing finished with errors";
    for (const FailedBatch& f : failedBatches)
      text += CRLF + "Failed batch " + std::to_string(f.id) + ": processing returned " +
              std::to_string(f.exitCode);
    appendConsole(text);
    lastOutcome = RunOutcome::Failed;
    setStatusText("Processing finished with errors", 1);  // panel 2 keeps the batch's error
    return;
  }
  appendConsole(CRLF + "Processing Complete!");
  lastOutcome = RunOutcome::Complete;
  // All panels are cleared first, so the last batch's text does not stay beside the final line.
  clearStatus(-1);
  setStatusText("Last created: " + lastCreated, 1);
}

void BatchController::finishCancelled(const std::string& reason) {
  if (console != nullptr) console->flushBuffer();
  appendConsole(CRLF + reason + "Processing Cancelled");
  lastOutcome = RunOutcome::Cancelled;
  clearStatus(-1);
  setStatusText("Processing Cancelled", 1);
  std::string written;
  // Lists every result written before the stop, separated by commas, in panel 2.
  for (const std::string& name : created) written += (written.empty() ? "" : ", ") + name;
  setStatusText(written.empty() ? std::string("No results written") : "Written: " + written, 2);
}

// Opens a result with its default viewer; a failure is kept for the notice
// at the end of the run instead of a message box per batch.
void BatchController::openResult(const std::string& name, std::vector<std::string>& failures) {
  std::string failure;
  // A handler that records the text replaces the message box handler for this one call, then the
  // previous one is restored, so an opening error shows no box.
  MessageBoxHandler previous = setMessageBoxHandler(
      [&failure](const std::string& text, const std::string&, MsgBoxIcon) { failure = text; });
  openFileOrLocation(name, "");
  setMessageBoxHandler(previous);
  if (!failure.empty()) failures.push_back(failure);
}

// ---- progress ----------------------------------------------------------------------

void BatchController::procListener_stdOutArrived(const std::string& message) {
  stdoutLog += splitter_.split(message);
  // A clock set by the caller replaces the system tick count in milliseconds.
  long long now = clock ? clock() : tickCountMs();
  // Output always goes into stdoutLog, but the bar is updated only when more than 500 ms have
  // passed since the last update.
  if (now - lastProgressTicks <= 500) return;
  lastProgressTicks = now;
  int value = progressFromLog();
  if (value >= 0) setProgress(value);
}

void BatchController::setProgress(int value) {
  if (progressBar == nullptr) return;
  // A negative value hides the bar; values above 100 show as 100.
  if (value < 0)
    progressBar->hide();
  else
    progressBar->show(std::min(value, 100));
}

// ---- status bar --------------------------------------------------------------------------

void BatchController::setStatusText(const std::string& text, int panel) {
  // Any panel other than 2 writes to panel 1.
  if (statusBar != nullptr) statusBar->setPanelText(panel == 2 ? 2 : 1, text);
  pump();
}

void BatchController::clearStatus(int panel) {
  if (statusBar == nullptr) return;
  if (panel == -1) {
    // Panels are numbered from 1. −1 clears them all, and a panel out of range is ignored.
    for (int i = 1; i <= statusBar->panelCount(); ++i) statusBar->setPanelText(i, "");
  } else if (panel >= 1 && panel <= statusBar->panelCount()) {
    statusBar->setPanelText(panel, "");
  }
}

// ---- temporary files ---------------------------------------------------------------------

void BatchController::clearCache(const std::string& key) {
  ::clearCache(key, config ? config->imageFiles : std::vector<ImageFile>{}, enginePath);
}
