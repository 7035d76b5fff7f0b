/*
 * Runs the checked images of the list through the engine one batch at a time, a batch being the
 * rows that share a batch id. processButtonClick starts a run: startRun builds a RunPlan (sorted
 * ids, each batch's files and output name) and startNextBatch launches the engine for plan_.next.
 * When the engine ends, batchFinished records the result and either starts the next batch or ends
 * the run through finishRun or finishCancelled, both of which end in endRun. Engine output passes
 * through procListener_stdOutArrived, which splits machine lines from human text, logs the text in
 * stdoutLog and updates the progress bar.
 */
#include "frontend/batch/batch_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "frontend/batch/image_list.h"
#include "frontend/config/orvane_config.h"
#include "frontend/engine_client/job_runner.h"
#include "frontend/util/conversions.h"
#include "frontend/util/file_checker.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/keyboard_utils.h"
#include "frontend/util/sorter.h"
#include "frontend/util/utilities.h"

namespace {

const std::string CRLF = "\r\n";

// %04d pads to at least four digits: 7 gives "0007", while 10000 gives "10000"; 16 bytes hold any
// int32 value.
std::string fourDigits(int32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", id);
  return text;
}

}  // namespace

// Every engine exit goes to batchFinished; a progress machine line updates lastProgress_ only when
// progressPercent accepts its value (not negative).
BatchController::BatchController(ImageList& list, std::shared_ptr<OrvaneConfig> cfg, Dispatcher& dispatcher)
    : config(std::move(cfg)), list_(list), engine_(dispatcher) {
  engine_.onFinished = [this](int32_t rc) { batchFinished(rc); };
  splitter_.onMachineLine = [this](const std::string& word, const std::string& value) {
    if (word == "progress" && progressPercent(value) >= 0) lastProgress_ = progressPercent(value);
  };
}

void BatchController::appendConsole(const std::string& text) {
  if (console != nullptr) console->appendMessage(text);
}

// ---- batch IDs and names ---------------------------------------------------

std::vector<int32_t> BatchController::getUsedBatchIDs() const {
  // Distinct ids in list order, taken from every row whether checked or not.
  std::vector<int32_t> ids;
  for (const auto& row : list_.rows()) {
    const int32_t id = row.batchId;
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

// The lowest id from 1 to 9999 not yet in use, e.g. used {1, 2, 4} gives 3; 10000 is returned when
// all 9999 are taken.
int32_t BatchController::getNextBatchID() const {
  std::vector<int32_t> used = getUsedBatchIDs();
  for (int32_t id = 1; id <= 9999; ++id)
    if (std::find(used.begin(), used.end(), id) == used.end()) return id;
  return 10000;
}

// Only checked rows count, so an id whose rows are all unchecked yields an empty list.
std::vector<std::string> BatchController::getBatchFiles(int32_t batchID) const {
  std::vector<std::string> files;
  for (const auto& row : list_.rows())
    if (row.checked && row.batchId == batchID) files.push_back(row.path);
  return files;
}

// Built from the first file's path without its extension, "_", the last file's shortName without
// its extension, and ".tif".
std::string BatchController::getAutoOutputName(const std::vector<std::string>& files) {
  if (files.empty()) return "";
  // Only the file names' extensions go: a '.' in a folder name stays.
  return removeFileNameExtension(files.front()) + "_" +
         removeFileNameExtension(FileChecker::shortName(files.back())) + ".tif";
}

// A manual name is used as it stands for a run of one batch; with several, each gets its id, e.g.
// "pano.tif" and id 7 give "pano_0007.tif", and "pano" gives "pano_0007". batchCount counts empty
// batches too.
std::string BatchController::outputNameFor(int32_t id, size_t batchCount,
                                            const std::vector<std::string>& files) const {
  if (!outputManual) return getAutoOutputName(files);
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
  // RunState::Idle, and any value outside the three cases, gives the idle caption.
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

// Changes made through here notify onRunStateChanged; stopEngine sets runState_ directly.
void BatchController::setRunState(RunState state) {
  runState_ = state;
  if (onRunStateChanged) onRunStateChanged();
}

// Running only becomes Stopping here: the engine is not stopped, and batchFinished cancels the run
// once the current batch has ended. A click while Stopping only hides the progress bar.
void BatchController::processButtonClick() {
  if (runState_ == RunState::Running) {
    setRunState(RunState::Stopping);
  } else if (runState_ == RunState::Idle) {
    if (outputNameMissing()) {
      showMessageBox("Please specify an output file name", APP_TITLE, MsgBoxIcon::Exclamation);
      if (onOutputNameMissing) onOutputNameMissing();
      return;
    }
    setRunState(RunState::Running);
    // The log starts empty for each run, so batchLogStart_ offsets count from the first batch.
    stdoutLog.clear();
    startRun();
    return;  // the progress bar goes when the run ends
  }
  setProgress(-1);
}

// True only for a manual name that is empty or holds nothing but spaces and tabs.
bool BatchController::outputNameMissing() const {
  return outputManual && outputName.find_first_not_of(" \t") == std::string::npos;
}

// engineStopped_ lets batchFinished treat the engine's non-zero exit code as a cancellation rather
// than an error.
void BatchController::stopEngine() {
  if (runState_ == RunState::Idle) return;
  runState_ = RunState::Stopping;
  engineStopped_ = true;
  engine_.stop();
}

void BatchController::stopAndWait() {
  // With no run in progress, the engine is left untouched.
  if (runState_ == RunState::Idle) return;
  stopEngine();
  engine_.finishNow();
}

namespace {

// The console lines that open batch i of count.
std::string batchHeader(size_t i, size_t count, const std::vector<std::string>& files) {
  // E.g. batch 2 of 3 with two files: "[2/3] Processing batch:  2 images", then "  [1/2] <path>"
  // and "  [2/2] <path>".
  const std::string nFiles = std::to_string(files.size());
  std::string header = CRLF + "[" + std::to_string(i) + "/" + std::to_string(count) +
                       "] Processing batch:  " + nFiles + " images" + CRLF + CRLF;
  for (size_t j = 1; j <= files.size(); ++j)
    header += "  [" + std::to_string(j) + "/" + nFiles + "] " + files[j - 1] + CRLF;
  return header + CRLF + CRLF + "Please wait while processing completes..." + CRLF + CRLF;
}

}  // namespace

void BatchController::startRun() {
  // Ids of unchecked rows are included here, so plan_.count and the batch numbers count them as
  // well.
  std::vector<int32_t> idNumbers = getUsedBatchIDs();
  std::vector<std::string> idTexts;
  for (int32_t id : idNumbers) idTexts.push_back(std::to_string(id));
  Sorter::sortCollection(idTexts);  // by text: 10 before 2

  plan_ = RunPlan{};
  // The run works from its own clone of the configuration, released in endRun.
  plan_.config = config->clone();
  plan_.count = idTexts.size();
  plan_.launchFinalImage = launchFinalImage;
  plan_.enginePath = enginePath;
  for (size_t i = 1; i <= plan_.count; ++i) {
    PlannedBatch batch;
    // atoi turns the sorted text back into the id.
    batch.id = std::atoi(idTexts[i - 1].c_str());
    batch.number = i;
    batch.files = getBatchFiles(batch.id);
    // i keeps counting across skipped ids, so the headers can show gaps, e.g. [1/3] then [3/3].
    if (batch.files.empty()) continue;  // nothing is shown for an empty batch
    batch.outputName = outputNameFor(batch.id, plan_.count, batch.files);
    plan_.batches.push_back(std::move(batch));
  }

  // The results of the previous run are cleared before the first batch starts.
  if (console != nullptr) console->clear();
  clearStatus(-1);
  lastCreated.clear();
  created.clear();
  lastErrorCode = 0;
  lastOutcome = RunOutcome::None;
  failedBatches.clear();
  commandsRun.clear();
  engineStopped_ = false;

  engine_.launchDirectory = launchDirectory;
  // The console shows the human lines only.
  engine_.onOutput = [this](const std::string& m) {
    const std::string human = procListener_stdOutArrived(m);
    if (console != nullptr) console->procListener_stdOutArrived(human);
  };
  // plan_.next is 0 after the RunPlan reset; a plan with no batches goes straight to finishRun.
  startNextBatch();
}

void BatchController::startNextBatch() {
  if (plan_.next >= plan_.batches.size()) {
    finishRun();
    return;
  }
  const PlannedBatch& batch = plan_.batches[plan_.next];
  // Output of the previous batch first, so the console keeps its order.
  if (console != nullptr) console->flushBuffer();
  appendConsole(batchHeader(batch.number, plan_.count, batch.files));

  setStatusText("Processing batch " + std::to_string(batch.number) + "/" + std::to_string(plan_.count), 2);
  // The Shift key is read when each batch starts, not once per run.
  EngineCommand cmd = buildEngineCommandLine(*plan_.config, batch.files, false, isShiftKeyDown(), batch.outputName,
                                             {}, plan_.enginePath);
  commandsRun.push_back(cmd.text);
  debugLog("Running Orvane with command: " + cmd.text);
  engine_.priority = ProcessPriority::Idle;
  // Reset per batch so that one batch's progress and error output do not carry into the next;
  // batchLogStart_ marks where this batch's text begins in stdoutLog.
  splitter_.reset();
  lastProgress_ = -1;
  batchLogStart_ = stdoutLog.size();
  engine_.start(withMachineLines(cmd.argv));
}

void BatchController::batchFinished(int32_t rc) {
  // A copy, taken as plan_.next advances, so startNextBatch finds the following batch; each
  // started batch must reach here exactly once.
  const PlannedBatch batch = plan_.batches[plan_.next++];
  if (rc != 0 && engineStopped_) {
    // Stopped on request: a cancelled run, not an engine error.
    lastErrorCode = rc;
    finishCancelled("Batch " + std::to_string(batch.id) + " stopped" + CRLF);
    return;
  }
  // The first failure ends the run: the remaining batches are not started, so failedBatches holds
  // one entry. The message shows only this batch's output, the std::min guarding the offset
  // against a shorter log.
  if (rc != 0) {
    lastErrorCode = rc;
    failedBatches.push_back({batch.id, rc});
    showMessageBox(batchErrorText(batch.id, rc, stdoutLog.substr(std::min(batchLogStart_, stdoutLog.size())),
                                  batch.files),
                   APP_TITLE, MsgBoxIcon::Error);
    setStatusText("Batch " + std::to_string(batch.id) + " Error: " + std::to_string(rc), 2);
    finishRun();
    return;
  }
  lastCreated = batch.outputName;
  created.push_back(batch.outputName);
  // After a click set Stopping, the batch that just succeeded still counts as written, but no
  // further batch starts.
  if (runState_ != RunState::Running) {
    finishCancelled("");
    return;
  }
  if (plan_.launchFinalImage) openResult(batch.outputName, plan_.openFailures);
  startNextBatch();
}

std::string batchErrorText(int32_t id, int32_t rc, const std::string& engineOutput,
                           const std::vector<std::string>& files) {
  std::string text = "An error was encountered processing batch " + std::to_string(id) + CRLF + CRLF +
                     "Processing returned : " + std::to_string(rc) + CRLF;
  // With no fatal line found, the text ends after the exit code and the images are not listed.
  const std::string reason = fatalLineOf(engineOutput);
  if (!reason.empty()) text += CRLF + reason + CRLF;
  if (!reason.empty() && !files.empty()) {
    // Which photographs, so the one the reason names can be found in the list.
    std::string names;
    for (const std::string& f : files) names += (names.empty() ? "" : ", ") + FileChecker::shortName(f);
    text += CRLF + "Images: " + names + CRLF;
  }
  return text;
}

void BatchController::finishRun() {
  // Only the first failure is shown in full, followed by the count, e.g. three failed openings
  // give the first message and "Results not shown: 3".
  if (!plan_.openFailures.empty()) {
    // One notice for the whole run, which it does not hold up.
    const std::string text = plan_.openFailures.front() + CRLF + CRLF + "Results not shown: " +
                             std::to_string(plan_.openFailures.size());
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
    endRun();
    return;
  }
  appendConsole(CRLF + "Processing Complete!");
  lastOutcome = RunOutcome::Complete;
  // Clears every panel, including a batch status left in panel 2.
  clearStatus(-1);
  setStatusText("Last created: " + lastCreated, 1);
  endRun();
}

void BatchController::finishCancelled(const std::string& reason) {
  if (console != nullptr) console->flushBuffer();
  appendConsole(CRLF + reason + "Processing Cancelled");
  lastOutcome = RunOutcome::Cancelled;
  clearStatus(-1);
  setStatusText("Processing Cancelled", 1);
  std::string written;
  // Names every output written before the cancellation, e.g. "Written: a.tif, b.tif".
  for (const std::string& name : created) written += (written.empty() ? "" : ", ") + name;
  setStatusText(written.empty() ? std::string("No results written") : "Written: " + written, 2);
  endRun();
}

void BatchController::endRun() {
  plan_.config.reset();
  setRunState(RunState::Idle);
  setProgress(-1);
}

// Opens a result with its default viewer; a failure is kept for the notice
// at the end of the run instead of a message box per batch.
void BatchController::openResult(const std::string& name, std::vector<std::string>& failures) {
  std::string failure;
  // The handler is swapped so that a failure to open is captured as text instead of shown; if
  // several messages arrive, the last one is kept. The previous handler comes back before
  // returning.
  MessageBoxHandler previous = setMessageBoxHandler(
      [&failure](const std::string& text, const std::string&, MsgBoxIcon) { failure = text; });
  openFileOrLocation(name, "");
  setMessageBoxHandler(previous);
  if (!failure.empty()) failures.push_back(failure);
}

bool BatchController::openWritten(const std::string& result, bool folder) const {
  // Only names this run wrote can be opened; anything else returns false.
  if (result.empty() || std::find(created.begin(), created.end(), result) == created.end()) return false;
  std::string path = result;
  if (path.front() != '/') {
    std::error_code error;
    // A relative name is joined to the launch directory, or to the current directory when none is
    // set; a failing current_path gives an empty base.
    const std::string here = launchDirectory.empty() ? std::filesystem::current_path(error).string() : launchDirectory;
    path = joinPath(here, path);
  }
  std::string target = folder ? FileChecker::pathName(path) : path;
  // An empty folder part (a file at the root) opens "/".
  openFileOrLocation(target.empty() ? "/" : target, "");
  return true;
}

// ---- progress ----------------------------------------------------------------------

std::string BatchController::procListener_stdOutArrived(const std::string& message) {
  const std::string human = splitter_.split(message);
  stdoutLog += human;
  // clock can replace the tick counter; progress is recomputed at most once per 500 ms, though
  // every message is logged and returned.
  long long now = clock ? clock() : tickCountMs();
  if (now - lastProgressTicks <= 500) return human;
  lastProgressTicks = now;
  int value = progressFromLog();
  // A negative value from the log leaves the bar as it is.
  if (value >= 0) setProgress(value);
  return human;
}

void BatchController::setProgress(int value) {
  if (progressBar == nullptr) return;
  // Negative hides the bar; values above 100 show as 100.
  if (value < 0)
    progressBar->hide();
  else
    progressBar->show(std::min(value, 100));
}

// ---- status bar --------------------------------------------------------------------------

void BatchController::setStatusText(const std::string& text, int panel) {
  // Any panel other than 2 writes panel 1.
  if (statusBar != nullptr) statusBar->setPanelText(panel == 2 ? 2 : 1, text);
}

void BatchController::clearStatus(int panel) {
  if (statusBar == nullptr) return;
  // -1 clears panels 1 to panelCount; an out-of-range number is ignored.
  if (panel == -1) {
    for (int i = 1; i <= statusBar->panelCount(); ++i) statusBar->setPanelText(i, "");
  } else if (panel >= 1 && panel <= statusBar->panelCount()) {
    statusBar->setPanelText(panel, "");
  }
}

// ---- temporary files ---------------------------------------------------------------------

void BatchController::clearCache(const std::string& key) {
  ::clearCache(key, config ? config->imageFiles : std::vector<ImageFile>{}, enginePath);
}
