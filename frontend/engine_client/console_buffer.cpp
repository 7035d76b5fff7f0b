/*
 * Keeps the console text, reports each change through onClear and onAppend, and batches engine
 * output in pendingOutput.
 */
#include "frontend/engine_client/console_buffer.h"

void ConsoleBuffer::clear() {
  text_.clear();
  if (onClear) onClear();
}

void ConsoleBuffer::setMessage(const std::string& message) {
  clear();
  appendMessage(message);
}

void ConsoleBuffer::appendMessage(const std::string& message) {
  text_ += message;
  if (onAppend) onAppend(message);
}

void ConsoleBuffer::flushBuffer() {
  if (pendingOutput.empty()) return;
  std::string pending;
  pending.swap(pendingOutput);
  appendMessage(pending);
}

void ConsoleBuffer::procListener_stdOutArrived(const std::string& message) {
  long long now = clock ? clock() : tickCountMs();
  pendingOutput += message;
  // With lastFlushTicks 1000, a piece at 1400 only waits; one at 1501 shows both pieces.
  if (now - lastFlushTicks > 500) {
    lastFlushTicks = now;
    flushBuffer();
  }
}
