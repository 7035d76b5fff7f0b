/*
 * Keeps one process-wide logger that time-stamps every line it receives, records each as the last
 * line and writes it to a log file only when the file target is selected. configureDebugLogger
 * must run first: it routes the front end's log hook to the logger and chooses the target and
 * folder, from a command-line switch or an environment variable. The log file is opened on the
 * first line written and stays open until close or the logger's destruction.
 */
#include "frontend/config/debug_logger.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>

#include "frontend/config/orvane_settings.h"
#include "frontend/util/file_checker.h"
#include "frontend/util/gui_services.h"

namespace {

std::string localDateTime() {
  time_t now = time(nullptr);
  tm local{};
  // The reentrant variant fills the caller's tm instead of a shared static buffer.
  localtime_r(&now, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

DebugLogger::~DebugLogger() { close(); }

void DebugLogger::output(const std::string& str) {
  try {
    long long now = tickCountMs();
    // The first line measures from tick 0, because lastOutputTicks_ starts at zero.
    lastLine_ = localDateTime() + " (" + std::to_string(now - lastOutputTicks_) + "): " + str;
    lastOutputTicks_ = now;
    if (outputTarget != LOG_TARGET_FILE) return;
    if (file_ == nullptr) {
      std::string path = logFolder.empty() ? logFileName : joinPath(logFolder, logFileName);
      // Mode "wb" empties an existing file. A reopen after close also starts afresh.
      file_ = std::fopen(path.c_str(), "wb");  // a new log per run
      if (file_ == nullptr) {
        showMessageBox("Cannot open log file: " + logFileName);
        return;  // tried again with the next line
      }
    }
    std::fputs(lastLine_.c_str(), file_);
    std::fputs("\r\n", file_);
    std::fflush(file_);  // the log must survive a crash
  } catch (...) {
    // Logging never disturbs the program.
  }
}

void DebugLogger::close() {
  if (file_ == nullptr) return;
  if (std::fclose(file_) != 0) showMessageBox("Could not close log file");
  // Reset even when fclose fails, so the next output opens the file again.
  file_ = nullptr;
}

DebugLogger& debugLogger() {
  static DebugLogger logger;
  return logger;
}

bool configureDebugLogger(std::vector<std::string>& args, const std::string& logFolder) {
  // Installed even when no file is selected, so lastLine stays current with target 1.
  setDebugLogHandler([](const std::string& line) { debugLogger().output(line); });
  auto it = std::find(args.begin(), args.end(), "--debug-log");
  bool selected = it != args.end();
  // Removed so later argument handling does not see the switch.
  if (selected) args.erase(it);
  const char* env = std::getenv("ORVANEPRO_DEBUG_LOG");
  if (env != nullptr && std::string(env) == "2") selected = true;
  if (!selected) return false;
  DebugLogger& logger = debugLogger();
  logger.logFolder = logFolder.empty() ? OrvaneSettings::getAppDataSubFolder(true) : logFolder;
  logger.outputTarget = LOG_TARGET_FILE;
  return true;
}
