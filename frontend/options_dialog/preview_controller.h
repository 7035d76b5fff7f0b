// The preview of the options dialog: runs the engine on the checked images
// of the batch with the dialog's settings, shows the picture it writes and
// keeps every successful preview, with the settings that made it, in a
// history the user steps through.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/config/engine_command.h"
#include "frontend/options_dialog/preview_history.h"
#include "frontend/engine_client/background_process.h"
#include "frontend/engine_client/engine_output.h"
#include "frontend/engine_client/engine_report.h"
#include "frontend/options_dialog/ghost_mask.h"
#include "frontend/options_dialog/preview_view.h"

class OptionsController;
class OrvaneConfig;
class PreviewCounter;
class ConsoleBuffer;
class Dispatcher;
class ImageFile;

// A preview runs in the background: generatePreview starts the engine and
// returns; its output and its end arrive through the dispatcher on the
// owner's thread, where the picture is shown and onFinished is called.
class PreviewController {
 public:
  PreviewController(OptionsController& options, PreviewView& view, Dispatcher& dispatcher);

  // Plugged-in parts; any may be left empty.
  ConsoleBuffer* console = nullptr;
  std::function<void()> showConsole;       // shows the console window (showEx)
  std::function<bool()> consoleVisible;
  // Deletes the engine's cache files of the images (a Ctrl-click).
  std::function<void(const std::vector<ImageFile>& images)> clearCache;
  // Called when a started preview has ended, with whether a picture is shown.
  std::function<void(bool shown)> onFinished;
  std::string enginePath;      // empty: the engine beside the program
  std::string previewFolder;   // with a trailing '/'; empty: the engine's private folder
  PreviewCounter* counter;     // default: the program's counter
  // True while a batch run goes on: no preview starts then, so the run
  // and the preview never share the configuration or the cache files.
  std::function<bool()> runGoing;

  // The "Preview" button (and an automatic preview): clears the cache first
  // when asked, then starts the engine on a copy of the dialog's settings
  // taken now. Returns whether a preview started; nothing starts while a
  // preview or a batch run goes on.
  bool generatePreview(bool clearCacheFirst, bool verbose);
  bool running() const { return running_; }
  // Ends the running preview's engine; the preview then ends quietly,
  // and the picture shown before stays.
  void stop();
  // The same, and waits here until the preview has ended (the window is
  // closing).
  void stopAndWait();
  // The result of the last preview that ended: whether a picture is shown.
  bool lastShown() const { return lastShown_; }

  // "<", ">", Ctrl+B, Ctrl+F: restore an earlier or later preview with
  // its settings. False when there is none or a preview runs.
  bool showPreviousPreview();
  bool showNextPreview();
  void updateHistoryButtons();
  const PreviewHistory& history() const { return history_; }

  // Status panels "status" and "misc" (batch and image count).
  void setStatus(const std::string& text);
  // A click on the "status" panel: the engine output of the last preview in the console.
  void showStdoutOnConsole();

  const std::string& stdoutLog() const { return stdoutLog_; }
  const EngineReport& lastReport() const { return report_; }
  const EngineCommand& lastCommand() const { return lastCommand_; }

  // The "Show ghost mask" box of the picture shown; the view reads it
  // while it shows a picture and sets the user's check mark on it.
  const GhostMaskOverlay& ghostMask() const { return ghostMask_; }
  GhostMaskOverlay& ghostMask() { return ghostMask_; }

 private:
  void startPreview(bool verbose);
  void previewEnded(int32_t result);
  bool finishPreview(int32_t result);
  bool redisplay(const std::shared_ptr<const OrvaneConfig>& entry);
  // Shows the picture that the configuration made, with its ghost mask.
  bool showPicture(const OrvaneConfig& made);
  void clearPicture();
  void setRunning(bool running);

  OptionsController& options_;
  PreviewView& view_;
  PreviewHistory history_;
  GhostMaskOverlay ghostMask_;
  std::string stdoutLog_;     // the engine's human lines
  std::string engineOutput_;  // everything the engine printed
  EngineOutputSplitter splitter_;
  EngineReport report_;
  EngineCommand lastCommand_;
  bool running_ = false;
  bool stopped_ = false;
  bool lastShown_ = false;
  std::shared_ptr<OrvaneConfig> runConfig_;  // the settings of the running preview
  BackgroundProcess engine_;
};
