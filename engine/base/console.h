// The engine's console output, all of it through these functions. A write
// that fails because nobody reads the output any more ends the run like a
// termination signal (temporary files removed). Work that runs ahead on a
// helper thread holds its output back in a capture, so that the lines
// reach the console in the order of a run that does one thing after
// another.
#pragma once

#include <functional>
#include <string>

int consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consolePutchar(char c);
void consoleWrite(const std::string& text);
// Ends a pending line (progress dots, say) so that what follows starts a
// line of its own; does nothing at the start of a line.
void consoleStartLine();

// Ends the run with status once its last words are printed: exit(status),
// or, on a thread whose output is captured, hands the status to the
// capture and never returns.
[[noreturn]] void endRunWithStatus(int status);

// While alive, the console output of the thread that made it goes into
// text(). onEnd(status) is called when the run is ended on that thread; it
// must not return (the thread then waits for the process to end).
class ConsoleCapture {
 public:
  explicit ConsoleCapture(std::function<void(int status)> onEnd);
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string& text() { return text_; }

 private:
  friend void endRunWithStatus(int status);
  std::string text_;
  std::function<void(int)> onEnd_;
  ConsoleCapture* outer_;
};
