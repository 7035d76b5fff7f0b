/*
 * Sends console output to stdout or, while a ConsoleCapture lives on the current thread, into that
 * capture's text. Captures nest per thread, each one restoring the one it replaced, so they must
 * end in reverse order of creation. endRunWithStatus hands the status to the innermost capture's
 * callback and then blocks the thread for good; with no capture it flushes stdout and exits.
 */
#include "engine/image/console.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
thread_local ConsoleCapture* tCapture = nullptr;
}  // namespace

ConsoleCapture::ConsoleCapture(std::function<void(int status)> onEnd)
    : onEnd_(std::move(onEnd)), outer_(tCapture) {
  tCapture = this;
}

ConsoleCapture::~ConsoleCapture() { tCapture = outer_; }

void consoleWrite(const std::string& text) {
  if (tCapture != nullptr) {
    tCapture->text() += text;
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int consolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (tCapture == nullptr) {
    const int count = std::vprintf(format, args);
    va_end(args);
    return count;
  }
  va_list again;
  // The first vsnprintf only measures the text and uses up args, so the copy feeds the second pass
  // that writes it.
  va_copy(again, args);
  const int count = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (count > 0) {
    std::string text(static_cast<size_t>(count) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
    tCapture->text() += text;
  }
  va_end(again);
  return count;
}

void consolePutchar(char c) { consoleWrite(std::string(1, c)); }

void endRunWithStatus(int status) {
  if (tCapture != nullptr) {
    tCapture->onEnd_(status);
    for (;;) pause();
  }
  std::fflush(stdout);
  std::exit(status);
}
