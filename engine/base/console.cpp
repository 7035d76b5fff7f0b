#include "engine/base/console.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/base/run_temp_files.h"

namespace {
thread_local ConsoleCapture* tCapture = nullptr;

// Whether the console's last character was a line end (or nothing was
// written yet), so that a message can start on a line of its own. This is
// the state of the process's one standard output, so it is kept here as
// process state rather than passed around.
std::atomic<bool> atLineStart{true};

// Whether machine lines are printed: a property of the one standard
// output (who reads it), like atLineStart.
std::atomic<bool> machineLines{false};

// Machine lines held back while a human line is pending on the console.
std::mutex heldMutex;
std::string heldLines;

// Writes to standard output. A reader that has gone away (the output
// piped to a program that quit, a front end that died) ends the run as a
// termination signal would: its temporary files are removed first.
void writeToConsole(const char* data, size_t size) {
  if (size == 0) return;
  // Standard output is unbuffered: straight to the descriptor, where a
  // failure and its reason are seen at once.
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(STDOUT_FILENO, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) endRunAsTerminated();
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  atLineStart.store(data[size - 1] == '\n');
}

}  // namespace

ConsoleCapture::ConsoleCapture() : outer_(tCapture) {
  tCapture = this;
}

ConsoleCapture::~ConsoleCapture() { tCapture = outer_; }

namespace {

// Writes the machine lines held back once the console is at a line start.
void releaseHeldLines() {
  std::string lines;
  {
    std::lock_guard<std::mutex> lock(heldMutex);
    if (heldLines.empty() || !atLineStart.load()) return;
    lines.swap(heldLines);
  }
  writeToConsole(lines.data(), lines.size());
}

void releaseCapturedHeldLines(ConsoleCapture& capture) {
  std::string& text = capture.text();
  if (capture.heldLines().empty() || (!text.empty() && text.back() != '\n')) return;
  text += capture.heldLines();
  capture.heldLines().clear();
}

// With machine lines on, a human line that would start with '@' (a file
// name, say) starts with a blank instead, so that it is never taken for one.
std::string shieldedHumanText(const std::string& text, bool lineStart) {
  if (!machineLines.load() || text.find('@') == std::string::npos) return text;
  std::string shielded;
  for (char c : text) {
    if (lineStart && c == '@') shielded += ' ';
    shielded += c;
    lineStart = c == '\n';
  }
  return shielded;
}

}  // namespace

namespace {

bool linesHeld() {
  std::lock_guard<std::mutex> lock(heldMutex);
  return !heldLines.empty();
}

// Machine lines held back go right after the first line end of text.
void writeWithHeldLines(const std::string& text) {
  const size_t lineEnd = text.find('\n');
  if (lineEnd != std::string::npos && lineEnd + 1 < text.size() && linesHeld()) {
    writeToConsole(text.data(), lineEnd + 1);
    releaseHeldLines();
    writeToConsole(text.data() + lineEnd + 1, text.size() - lineEnd - 1);
  } else {
    writeToConsole(text.data(), text.size());
  }
  releaseHeldLines();
}

void captureWithHeldLines(ConsoleCapture& capture, const std::string& text) {
  const size_t lineEnd = text.find('\n');
  if (lineEnd != std::string::npos && !capture.heldLines().empty()) {
    capture.text() += text.substr(0, lineEnd + 1);
    releaseCapturedHeldLines(capture);
    capture.text() += text.substr(lineEnd + 1);
  } else {
    capture.text() += text;
  }
  releaseCapturedHeldLines(capture);
}

}  // namespace

void consoleWrite(const std::string& text) {
  if (tCapture != nullptr) {
    const std::string& captured = tCapture->text();
    captureWithHeldLines(*tCapture, shieldedHumanText(text, captured.empty() || captured.back() == '\n'));
    return;
  }
  writeWithHeldLines(shieldedHumanText(text, atLineStart.load()));
}

void consoleReplay(const std::string& captured) {
  if (tCapture != nullptr) {
    captureWithHeldLines(*tCapture, captured);
    return;
  }
  writeWithHeldLines(captured);
}

void setMachineLines(bool on) { machineLines.store(on); }

bool machineLinesOn() { return machineLines.load(); }

void consoleMachineLine(const std::string& line) {
  if (!machineLines.load()) return;
  if (tCapture != nullptr) {
    tCapture->heldLines() += line + '\n';
    releaseCapturedHeldLines(*tCapture);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(heldMutex);
    heldLines += line + '\n';
  }
  releaseHeldLines();
}

int consolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int count = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (count > 0) {
    std::string text(static_cast<size_t>(count) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
    consoleWrite(text);
  }
  va_end(again);
  return count;
}

void consolePutchar(char c) { consoleWrite(std::string(1, c)); }

void consoleStartLine() {
  if (tCapture != nullptr) {
    std::string& text = tCapture->text();
    if (!text.empty() && text.back() != '\n') text += '\n';
    return;
  }
  if (!atLineStart.load()) writeToConsole("\n", 1);
  releaseHeldLines();
}
