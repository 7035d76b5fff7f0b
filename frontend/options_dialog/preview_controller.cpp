/*
 * Runs one engine preview at a time for the options dialog. generatePreview writes the dialog into
 * the configuration. startPreview then builds the command, snapshots the configuration into
 * runConfig_ and starts the engine in the background. Output pieces collect through onOutput, and
 * the end arrives in previewEnded, which calls finishPreview and then drops runConfig_ and clears
 * running_. Snapshots of successful previews go into history_; stepping through it reopens a copy
 * in the options controller and shows its picture again.
 */
#include "frontend/options_dialog/preview_controller.h"

#include <cmath>
#include <cstdio>

#include "frontend/metadata/image_probes.h"
#include "frontend/options_dialog/options_controller.h"
#include "frontend/config/orvane_config.h"
#include "frontend/engine_client/engine_files.h"
#include "frontend/engine_client/engine_output.h"
#include "frontend/engine_client/job_runner.h"
#include "frontend/engine_client/console_buffer.h"
#include "frontend/options_dialog/ghost_mask.h"
#include "frontend/options_dialog/preview_command.h"
#include "frontend/options_dialog/preview_files.h"
#include "frontend/util/gui_services.h"

PreviewController::PreviewController(OptionsController& options, PreviewView& view, Dispatcher& dispatcher)
    : counter(&programPreviewCounter()), options_(options), view_(view), engine_(dispatcher) {
  // The console and stdoutLog hold the human lines; the machine lines are
  // read from the whole output once the engine has ended.
  engine_.onOutput = [this](const std::string& piece) {
    // engineOutput_ keeps the raw output, machine lines included, for parseLastStdout. The
    // splitter returns only the human lines and can carry partial lines across pieces, so it is
    // reset for each preview.
    engineOutput_ += piece;
    const std::string human = splitter_.split(piece);
    stdoutLog_ += human;
    if (console != nullptr) console->procListener_stdOutArrived(human);
  };
  engine_.onFinished = [this](int32_t result) { previewEnded(result); };
}

void PreviewController::setRunning(bool running) {
  if (running) {
    running_ = true;
    view_.setPreviewRunning(true);
    setBusyCursor(true);
  } else {
    setBusyCursor(false);
    view_.setPreviewRunning(false);
    running_ = false;
  }
}

bool PreviewController::generatePreview(bool clearCacheFirst, bool verbose) {
  // While refused, nothing happens: the cache is not cleared and the config is not written.
  if (running_ || (runGoing && runGoing())) return false;
  if (clearCacheFirst && clearCache) clearCache(options_.config()->imageFiles);
  // The controls are written before the image check, so the config is updated even when no preview
  // starts.
  options_.writeConfig();
  if (options_.config()->imageFiles.empty()) {
    showMessageBox("Cannot create preview...no images loaded", APP_TITLE, MsgBoxIcon::Information);
    return false;
  }
  setRunning(true);
  startPreview(verbose);
  return true;
}

void PreviewController::startPreview(bool verbose) {
  OrvaneConfig& config = *options_.config();
  // Preview mode 0 renders at the view's area, and the status then reads, for example, "Generating
  // preview (640x480)...please wait".
  const bool small = config.previewMode == 0;
  const PreviewArea area = view_.previewArea();
  setStatus("Generating preview" +
            (small ? " (" + std::to_string(area.width) + "x" + std::to_string(area.height) + ")"
                   : std::string(" (full size)")) +
            "...please wait");

  std::vector<std::string> files;
  for (const ImageFile& f : config.imageFiles)
    if (f.useInPreview != 0) files.push_back(f.filename);
  const std::string folder = previewFolder.empty() ? getTempDirectory() : previewFolder;
  // The counter advances on each preview, so every preview gets a fresh picture name.
  const std::string name = previewFileName(folder, counter->advance());
  const PreviewCommand preview = buildPreviewCommand(config, files, small, verbose, name, area, enginePath);
  // The settings that make this picture: changes made while it is made
  // count from the next preview.
  runConfig_ = config.clone();
  lastCommand_ = preview.command;
  debugLog("Running Orvane with command: " + lastCommand_.text);

  // Clearing the buffers before the engine starts keeps an earlier run's output out of this run's
  // report and console.
  engineOutput_.clear();
  splitter_.reset();
  if (console != nullptr) console->setMessage("");
  stdoutLog_.clear();
  if (runConfig_->showPreviewConsole && showConsole) showConsole();
  if (console != nullptr) console->clear();

  // The engine writes the picture: it goes with the program's temporary files.
  rememberPreviewFile(name);
  // A mask left by an earlier preview of the same name is not this one's.
  std::remove(ghostMaskFileName(name).c_str());
  if (!preview.ghostMask.empty()) rememberPreviewFile(preview.ghostMask);
  stopped_ = false;
  engine_.priority = ProcessPriority::Idle;
  engine_.start(withMachineLines(lastCommand_.argv));
}

void PreviewController::previewEnded(int32_t result) {
  // lastShown_ is assigned only after finishPreview, because a stopped preview returns the
  // previous value.
  lastShown_ = finishPreview(result);
  // finishPreview has read runConfig_ by now; history_ holds its own reference to a successful
  // snapshot.
  runConfig_.reset();
  setRunning(false);
  if (onFinished) onFinished(lastShown_);
}

bool PreviewController::finishPreview(int32_t result) {
  const OrvaneConfig& config = *runConfig_;
  if (console != nullptr) console->flushBuffer();
  // A stopped engine that still exits with 0 is treated as a normal success.
  if (result != 0 && stopped_) {
    // The picture shown before stays, to compare with the next attempt.
    setStatus("Preview stopped.");
    return lastShown_;
  }
  if (result != 0) {
    // The engine's reason goes beside it: the console is seldom open.
    const std::string reason = fatalLineOf(stdoutLog_);
    setStatus("Preview generation failed!" + (reason.empty() ? std::string() : "   " + reason));
    showMessageBox("Preview generation failed!");
    // A failure clears the picture, and returns false without adding to the history.
    clearPicture();
    return false;
  }
  parseLastStdout(engineOutput_, report_);

  int32_t width = 0, height = 0;
  // The size is read from the picture named in the run's snapshot. If that read fails, the preview
  // is neither recorded nor shown, and the old picture is not cleared.
  if (!jpegDimensions(config.imageName, width, height)) {
    showMessageBox("Error: Cannot determine size of preview file: \r\n\r\n" + config.imageName, APP_TITLE,
                   MsgBoxIcon::Error);
    return false;
  }
  setStatus("Preview complete.   Output size: " + std::to_string(width) + "x" + std::to_string(height) +
            ",   Levels Used: " + std::to_string(report_.levelCount));
  // The preview is recorded and true is returned even when the picture then cannot be shown.
  history_.add(runConfig_);
  if (!showPicture(config)) setStatus("Cannot show preview file: " + config.imageName);
  return true;
}

bool PreviewController::showPicture(const OrvaneConfig& made) {
  // The view reads the mask state while it shows the picture.
  ghostMask_.pictureShown(made);
  return view_.showPicture(made.imageName);
}

void PreviewController::clearPicture() {
  ghostMask_.pictureCleared();
  view_.clearPicture();
}

void PreviewController::stop() {
  // stopped_ lets finishPreview tell a stop apart from an engine failure.
  if (!running_) return;
  stopped_ = true;
  engine_.stop();
}

void PreviewController::stopAndWait() {
  if (!running_) return;
  stop();
  engine_.finishNow();
}

bool PreviewController::showPreviousPreview() {
  // History steps are refused while the engine runs, because open would replace the configuration
  // being written.
  if (running_) return false;
  return redisplay(history_.previous());
}

bool PreviewController::showNextPreview() {
  if (running_) return false;
  return redisplay(history_.next());
}

bool PreviewController::redisplay(const std::shared_ptr<const OrvaneConfig>& entry) {
  if (!entry) return false;
  // The entry stays as it was: the dialog edits a copy of it.
  options_.open(entry->clone());
  view_.showSettings();
  debugLog("redisplaying: " + entry->imageName + ", ptr=" + std::to_string(history_.shownNumber()));
  // The status then names the entry's position, for example "Preview 2 of 5: its picture no longer
  // exists (...)".
  if (!history_.shownPictureIsOwn() || !showPicture(*entry)) {
    clearPicture();
    setStatus("Preview " + std::to_string(history_.shownNumber()) + " of " + std::to_string(history_.count()) +
              ": its picture no longer exists (" + entry->imageName + ")");
  }
  return true;
}

void PreviewController::updateHistoryButtons() {
  view_.setHistoryButtons(history_.canGoBack(), history_.canGoForward());
}

void PreviewController::setStatus(const std::string& text) {
  const auto& files = options_.config()->imageFiles;
  // The batch number is taken from the first image only.
  const std::string misc = files.empty() ? std::string("No images loaded")
                                         : "Batch " + std::to_string(files.front().batchID) + ": " +
                                               std::to_string(files.size()) + " images";
  view_.setStatusPanels(text, misc);
}

void PreviewController::showStdoutOnConsole() {
  // With no consoleVisible callback, the console is never shown from here, but the message is
  // still set.
  if (consoleVisible && !consoleVisible() && showConsole) showConsole();
  if (console != nullptr && (!consoleVisible || consoleVisible())) console->setMessage(stdoutLog_);
}
