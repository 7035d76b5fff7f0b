// Batch processing of the main window's image list: every batch ID in
// turn becomes one engine run with one output file. Also the small
// routines around it: batch IDs, output names, the progress parser, the
// status bar, and the removal of the engine's temporary files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/model/engine_command.h"
#include "frontend/process/console_buffer.h"
#include "frontend/process/process_runner.h"
#include "frontend/process/ui_hooks.h"

class cListRowModel;
class cOrvaneConfig;

// Sub-item numbers of the image list's columns (the first column, the file
// name, is the row's text).
enum ListColumn : size_t {
  COL_BATCH = 1,
  COL_WIDTH = 2,
  COL_HEIGHT = 3,
  COL_X_OFFSET = 4,
  COL_Y_OFFSET = 5,
  COL_APERTURE = 6,
  COL_SHUTTER = 7,
  COL_FOCAL_LENGTH = 8,
  COL_DATE = 9,
};

// Captions of the process button, which carry the run state.
inline constexpr const char* CAPTION_IDLE = "Fuse Images";
inline constexpr const char* CAPTION_RUNNING = "Cancel Processing";
inline constexpr const char* CAPTION_STOPPING = "Stopping...please wait";
// Its colours (0xRRGGBB).
constexpr uint32_t COLOUR_IDLE = 0xC0C0FF;      // light blue
constexpr uint32_t COLOUR_RUNNING = 0xFFC0C0;   // light red
constexpr uint32_t COLOUR_STOPPING = 0xFFE0C0;  // light orange

class cBatchController {
 public:
  // list: the main window's image list (key = full file name, sub-item 1 =
  // batch ID); config: the current configuration (the window may point it
  // at another configuration between runs).
  cBatchController(cListRowModel& list, std::shared_ptr<cOrvaneConfig> config);

  std::shared_ptr<cOrvaneConfig> config;
  // Output choice of the main window.
  bool outputManual = false;     // "Specify manually:" selected
  std::string outputName;        // the manual name box
  bool launchFinalImage = false; // "Show final image when complete"

  // Plugged-in parts of the window; any may be left empty.
  iStatusBar* statusBar = nullptr;
  iProgressBar* progressBar = nullptr;
  cConsoleBuffer* console = nullptr;
  EventPump eventPump;
  std::function<long long()> clock = tickCountMs;
  std::string enginePath;        // empty: the engine beside the program
  std::string launchDirectory;   // where the engine runs; empty: the current folder

  // Called whenever the process button's caption (the run state) changes,
  // before the run starts and after it ends, so the window can show it.
  std::function<void()> onRunStateChanged;

  // State of a run.
  std::string processButtonCaption = CAPTION_IDLE;
  uint32_t processButtonColour = COLOUR_IDLE;
  std::string stdoutLog;          // all engine output of the current run
  long long lastProgressTicks = 0;
  std::string lastCreated;        // output name of the last batch that ran
  int32_t lastErrorCode = 0;      // exit code of the failed batch, 0 when none failed
  std::vector<std::string> commandsRun;  // command texts of the run, in order

  // Batch IDs.
  std::vector<int32_t> getUsedBatchIDs() const;
  int32_t getNextBatchID() const;
  std::vector<std::string> getBatchFiles(int32_t batchID) const;
  static std::string getAutoOutputName(const std::vector<std::string>& files);
  // The output name of batch id: the manual name (numbered when there are
  // several batches) or the automatic one.
  std::string outputNameFor(int32_t id, size_t batchCount, const std::vector<std::string>& files) const;

  // The process button: starts a run, or asks the running one to stop.
  void processButtonClick();
  // Runs every batch in turn (called by processButtonClick).
  void processBatches();
  // Every piece of engine output: kept in stdoutLog, moves the progress bar.
  void procListener_stdOutArrived(const std::string& message);
  // The progress value that stdoutLog shows, or -1 when it shows none.
  int progressFromLog() const;
  void setProgress(int value);

  void setStatusText(const std::string& text, int panel);
  void clearStatus(int panel);

  // Deletes the engine's temporary and cache files of one input image, or
  // of every image of config->cFileCol when key is empty. Only plain files
  // directly inside the engine's private temporary folder are touched.
  void clearCache(const std::string& key);

  // The runner of the last run (nullptr before the first).
  cProcessRunner* runner() { return runner_.get(); }

 private:
  void pump();
  void appendConsole(const std::string& text);

  cListRowModel& list_;
  std::unique_ptr<cProcessRunner> runner_;
};

// The engine's private temporary folder, with a trailing '/': $TMPDIR
// (else /tmp) + "orvane-<uid>/", created (mode 0700) when missing. Empty
// text when it cannot be used safely (a symbolic link, not a folder, or
// owned by another user), with a log line saying why.
std::string getTempDirectory();
