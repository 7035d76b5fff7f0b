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
// Writes what a ConsoleCapture took, as it stands (machine lines included).
void consoleReplay(const std::string& captured);
// Ends a pending line (progress dots, say) so that what follows starts a
// line of its own; does nothing at the start of a line.
void consoleStartLine();

// Lines for a program that runs the engine (machine_lines.h), on when it
// asked for them with --progress=machine. A machine line never cuts into a
// human one: one that comes while a line is pending waits for its end, so
// the output without the machine lines is the plain output.
void setMachineLines(bool on);
bool machineLinesOn();
void consoleMachineLine(const std::string& line);  // line without its '\n'

// While alive, the console output of the thread that made it goes into
// text().
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string& text() { return text_; }
  // Machine lines that wait for the captured human line to end.
  std::string& heldLines() { return held_; }

 private:
  std::string text_;
  std::string held_;
  ConsoleCapture* outer_;
};
