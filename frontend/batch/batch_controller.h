// Batch processing of the main window's image list: every batch ID in
// turn becomes one engine run with one output file. Also the small
// routines around it: batch IDs, output names, the engine's progress, the
// status bar, and the removal of the engine's temporary files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/config/engine_command.h"
#include "frontend/engine_client/background_process.h"
#include "frontend/engine_client/console_buffer.h"
#include "frontend/engine_client/engine_files.h"
#include "frontend/engine_client/engine_output.h"
#include "frontend/util/ui_hooks.h"

class Dispatcher;
class ImageList;
class OrvaneConfig;

// Where a run stands; the process button shows it.
enum class RunState {
  Idle,      // no run: the button starts one
  Running,   // batches are being fused: the button asks to stop
  Stopping,  // a stop was asked for: the run ends after the current batch
};

// Captions of the process button for each run state.
inline constexpr const char* CAPTION_IDLE = "Fuse Images";
inline constexpr const char* CAPTION_RUNNING = "Cancel Processing";
inline constexpr const char* CAPTION_STOPPING = "Stopping...please wait";
// Its colours (0xRRGGBB).
constexpr uint32_t COLOUR_IDLE = 0xC0C0FF;      // light blue
constexpr uint32_t COLOUR_RUNNING = 0xFFC0C0;   // light red
constexpr uint32_t COLOUR_STOPPING = 0xFFE0C0;  // light orange
const char* captionFor(RunState state);
uint32_t colourFor(RunState state);

// How the last run ended.
enum class RunOutcome {
  None,       // no run yet, or one still going
  Complete,   // every batch's engine exited with 0
  Cancelled,  // stopped between batches, or its engine stopped on request
  Failed,     // an engine exited with another status
};

struct FailedBatch {
  int32_t id = 0;
  int32_t exitCode = 0;
};

// The message of a failed batch: its number and exit status, then the
// engine's reason (its "Fatal Error: " line, else its last line) and the
// batch's images when the engine gave one.
std::string batchErrorText(int32_t id, int32_t rc, const std::string& engineOutput,
                           const std::vector<std::string>& files);

// A run goes on in the background: processButtonClick starts it and
// returns; each batch's engine reports its output and its end through the
// dispatcher, on the thread that owns the controller, and the next batch
// starts from there. The run state tells when it has ended.
class BatchController {
 public:
  // list: the main window's image list; config: the current configuration
  // (the window may point it at another configuration between runs);
  // dispatcher: how the engine's reports reach the owner's thread.
  BatchController(ImageList& list, std::shared_ptr<OrvaneConfig> config, Dispatcher& dispatcher);

  std::shared_ptr<OrvaneConfig> config;
  // Output choice of the main window.
  bool outputManual = false;     // "Specify manually:" selected
  std::string outputName;        // the manual name box
  bool launchFinalImage = false; // "Show final image when complete"

  // Plugged-in parts of the window; any may be left empty.
  StatusBar* statusBar = nullptr;
  ProgressBar* progressBar = nullptr;
  ConsoleBuffer* console = nullptr;
  std::function<long long()> clock = tickCountMs;
  std::string enginePath;        // empty: the engine beside the program
  std::string launchDirectory;   // where the engine runs; empty: the current folder

  // Called whenever the run state (and with it the button's caption) changes,
  // before the run starts and after it ends, so the window can show it.
  std::function<void()> onRunStateChanged;
  // Called when a run is refused because the manual output name is empty
  // (the window gives the name box the focus).
  std::function<void()> onOutputNameMissing;
  // A notice that must not stop the run (non-modal); empty: a message box
  // once the run has ended.
  std::function<void(const std::string& text)> showNotice;

  // State of a run.
  RunState runState() const { return runState_; }
  std::string processButtonCaption() const { return captionFor(runState_); }
  uint32_t processButtonColour() const { return colourFor(runState_); }
  std::string stdoutLog;          // all human engine output of the current run (no machine lines)
  long long lastProgressTicks = 0;
  std::string lastCreated;        // output name of the last batch that succeeded
  std::vector<std::string> created;  // output names of the batches of the last run that succeeded
  int32_t lastErrorCode = 0;      // exit code of the failed or stopped batch, 0 when none
  RunOutcome lastOutcome = RunOutcome::None;
  std::vector<FailedBatch> failedBatches;  // of the last run, in order
  std::vector<std::string> commandsRun;  // command texts of the run, in order

  // Batch IDs.
  std::vector<int32_t> getUsedBatchIDs() const;
  int32_t getNextBatchID() const;
  std::vector<std::string> getBatchFiles(int32_t batchID) const;
  static std::string getAutoOutputName(const std::vector<std::string>& files);
  // The output name of batch id: the manual name (numbered when there are
  // several batches) or the automatic one.
  std::string outputNameFor(int32_t id, size_t batchCount, const std::vector<std::string>& files) const;

  // The process button: starts a run, or asks the running one to stop
  // after its current batch. Never starts a run while one goes on.
  void processButtonClick();
  // Cancels the run and ends the running engine at once (which removes its
  // temporary files); the batch is reported as stopped, the run as
  // cancelled. Nothing happens when no run is going on.
  void stopEngine();
  // Stops the run at once and waits here until its engine has ended and
  // the run is over (the window is closing). Nothing when no run goes on.
  void stopAndWait();
  // Whether the output choice lets a run start: a manual name must not be
  // blank, or every result would be named after nothing.
  bool outputNameMissing() const;
  // Every piece of engine output: its human text is kept in stdoutLog, its
  // "@progress" lines move the progress bar; returns the human text (what
  // the console shows).
  std::string procListener_stdOutArrived(const std::string& message);
  // The percentage of the batch's last "@progress" line, or -1 before one.
  int progressFromLog() const { return lastProgress_; }
  void setProgress(int value);

  void setStatusText(const std::string& text, int panel);
  void clearStatus(int panel);

  // Deletes the engine's cache and left-over files of one input image, or
  // of every image of config->imageFiles when key is empty, through the
  // engine (see the free clearCache in engine_files.h).
  void clearCache(const std::string& key);

  // Opens a result of the last run with its default program, or (folder)
  // the folder that holds it; a relative name counts from the engine's
  // folder. Returns false when there is no such result.
  bool openWritten(const std::string& result, bool folder) const;
  // The folder of the last result written, or nothing before one.
  bool openLastFolder() const { return !lastCreated.empty() && openWritten(lastCreated, true); }

  // The engine of the current or last batch.
  const BackgroundProcess& engine() const { return engine_; }

 private:
  // One batch of a run, fixed when the run starts.
  struct PlannedBatch {
    int32_t id = 0;
    size_t number = 0;  // 1-based place among the run's batch IDs
    std::vector<std::string> files;
    std::string outputName;
  };
  // What a run works from: copies taken when it starts, so changes made
  // while it goes on count from the next run.
  struct RunPlan {
    std::shared_ptr<OrvaneConfig> config;
    std::vector<PlannedBatch> batches;
    size_t count = 0;  // batch IDs, empty ones included
    size_t next = 0;   // index into batches
    bool launchFinalImage = false;
    std::string enginePath;
    std::vector<std::string> openFailures;  // of "Show final image when complete"
  };

  void setRunState(RunState state);
  void appendConsole(const std::string& text);
  void startRun();
  void startNextBatch();
  void batchFinished(int32_t rc);
  void finishRun();
  void finishCancelled(const std::string& reason);
  void endRun();
  void openResult(const std::string& name, std::vector<std::string>& failures);

  ImageList& list_;
  BackgroundProcess engine_;
  RunPlan plan_;
  bool engineStopped_ = false;  // stopEngine was called during this run
  EngineOutputSplitter splitter_;  // of the batch's engine output
  int lastProgress_ = -1;
  size_t batchLogStart_ = 0;  // where the current batch's output begins in stdoutLog
  RunState runState_ = RunState::Idle;
};
