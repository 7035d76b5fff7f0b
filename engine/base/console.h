// The engine's console output, all of it through these functions. A write
// that fails because nobody reads the output any more ends the run like a
// termination signal (temporary files removed). Work that runs ahead on a
// helper thread holds its output back in a capture, so that the lines
// reach the console in the order of a run that does one thing after
// another.
#pragma once

#include <string>

int consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consolePutchar(char c);
void consoleWrite(const std::string& text);
// Ends a pending line (progress dots, say) so that what follows starts a
// line of its own; does nothing at the start of a line.
void consoleStartLine();

// While alive, the console output of the thread that made it goes into
// text().
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string& text() { return text_; }

 private:
  std::string text_;
  ConsoleCapture* outer_;
};
