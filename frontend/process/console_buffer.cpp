/*
 * Holds the console text and collects incoming engine output in pendingOutput, passing it on
 * through appendMessage at most once per 500 ms; output that arrives within 500 ms of the last
 * flush waits until flushBuffer.
 */
#include "frontend/process/console_buffer.h"

void cConsoleBuffer::clear() {
  text_.clear();
  if (onClear) onClear();
}

void cConsoleBuffer::setMessage(const std::string& message) {
  clear();
  appendMessage(message);
}

void cConsoleBuffer::appendMessage(const std::string& message) {
  text_ += message;
  if (onAppend) onAppend(message);
  if (eventPump) eventPump();
}

void cConsoleBuffer::flushBuffer() {
  if (pendingOutput.empty()) return;
  std::string pending;
  // Swapping empties pendingOutput before appendMessage runs, so output that arrives during the
  // append starts a fresh pending text.
  pending.swap(pendingOutput);
  appendMessage(pending);
}

void cConsoleBuffer::procListener_stdOutArrived(const std::string& message) {
  long long now = clock ? clock() : tickCountMs();
  pendingOutput += message;
  if (now - lastFlushTicks > 500) {
    lastFlushTicks = now;
    flushBuffer();
  }
}
