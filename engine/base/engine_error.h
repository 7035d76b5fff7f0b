// The one way an unrecoverable error leaves the engine's lower layers: an
// EngineError thrown up to main, which prints it, lets the run's clean-up
// happen (temporary files and a result in the making removed) and ends
// the process with its status. An error raised on a helper thread is
// handed to the thread that waits for it (see parallel_rows.h,
// ordered_tasks.h) and thrown again there.
#pragma once

#include <stdexcept>
#include <string>

class EngineError : public std::runtime_error {
 public:
  // The usual end: "Fatal Error: <message>" on a line of its own, status 1.
  static constexpr int kFatalStatus = 1;
  // A row of a TIFF file that cannot be read: the message alone, status
  // 255 (the -1 of older versions as the shell sees it).
  static constexpr int kRowReadStatus = 255;

  explicit EngineError(const std::string& message, int status = kFatalStatus)
      : std::runtime_error(message), status_(status) {}

  int status() const noexcept { return status_; }

 private:
  int status_;
};

// A row that cannot be read: "Error reading scanline <row>", status 255.
EngineError rowReadError(unsigned row);

// The console lines of the end of a run by error: "Fatal Error: " and the
// message on a line of its own, or, for a row read, the message alone.
void printEngineError(const EngineError& error);
