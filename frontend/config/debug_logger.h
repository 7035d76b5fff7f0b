// The program-wide diagnostic log. Every line is time-stamped; with target
// 2 the lines go to the file "qro_log.txt" in the log folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/util/ui_hooks.h"

constexpr int16_t LOG_TARGET_NONE = 1;
constexpr int16_t LOG_TARGET_FILE = 2;

class DebugLogger {
 public:
  DebugLogger() = default;
  ~DebugLogger();
  DebugLogger(const DebugLogger&) = delete;
  DebugLogger& operator=(const DebugLogger&) = delete;

  int16_t outputTarget = LOG_TARGET_NONE;
  std::string logFileName = "qro_log.txt";
  std::string logFolder;  // folder of the log file; empty: the current folder

  // Composes the line "<local date time> (<ms since previous>): <str>" and,
  // with target 2, appends it with CR LF to the log file. Never fails.
  void output(const std::string& str);
  // The last line composed (also with target 1).
  const std::string& lastLine() const { return lastLine_; }
  // Closes the log file, if open.
  void close();

 private:
  std::FILE* file_ = nullptr;
  long long lastOutputTicks_ = 0;
  std::string lastLine_;
};

// The program-wide logger (created on first use, lives until exit).
DebugLogger& debugLogger();

// Connects the program-wide logger to the front end's debugLog hook and
// selects target 2 when args hold the switch "--debug-log" (removed from
// args) or the environment variable ORVANEPRO_DEBUG_LOG is "2". The log
// file then goes into logFolder, or, when that is empty, into the
// program's data folder ("Orvane Pro" in the user's configuration folder).
// Returns whether target 2 was selected.
bool configureDebugLogger(std::vector<std::string>& args, const std::string& logFolder = "");
