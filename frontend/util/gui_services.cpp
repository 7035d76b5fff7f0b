/*
 * Keeps each hook in a function-local static, made on first use, and calls it through a thin
 * wrapper; each setter swaps in a new hook and returns the old one so callers can put it back.
 */
#include "frontend/util/gui_services.h"

#include <cstdio>
#include <utility>

namespace {

void printMessageBox(const std::string& text, const std::string& title, MsgBoxIcon) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

MessageBoxHandler& messageBoxHandler() {
  // The only hook with a default, so message boxes are never lost without a window.
  static MessageBoxHandler handler = printMessageBox;
  return handler;
}

DebugLogHandler& debugLogHandler() {
  static DebugLogHandler handler;
  return handler;
}

CursorHandler& cursorHandler() {
  static CursorHandler handler;
  return handler;
}

}  // namespace

void showMessageBox(const std::string& text, const std::string& title, MsgBoxIcon icon) {
  messageBoxHandler()(text, title, icon);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
  // An empty handler is replaced by the default, so showMessageBox never calls an empty function.
  if (!handler) handler = printMessageBox;
  return std::exchange(messageBoxHandler(), std::move(handler));
}

void debugLog(const std::string& line) {
  if (debugLogHandler()) debugLogHandler()(line);
}

DebugLogHandler setDebugLogHandler(DebugLogHandler handler) {
  return std::exchange(debugLogHandler(), std::move(handler));
}

void setBusyCursor(bool busy) {
  if (cursorHandler()) cursorHandler()(busy);
}

CursorHandler setCursorHandler(CursorHandler handler) {
  return std::exchange(cursorHandler(), std::move(handler));
}
