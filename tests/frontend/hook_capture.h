// Records what the front-end logic shows through its message-box and
// debug-log hooks while an instance lives; the previous hook comes back
// at the end.
#pragma once

#include <string>
#include <vector>

#include "frontend/util/gui_services.h"

struct MessageBoxCapture {
  std::vector<std::string> texts;
  MessageBoxHandler previous;
  MessageBoxCapture() {
    previous = setMessageBoxHandler(
        [this](const std::string& text, const std::string&, MsgBoxIcon) { texts.push_back(text); });
  }
  ~MessageBoxCapture() { setMessageBoxHandler(previous); }
};

struct DebugLogCapture {
  std::vector<std::string> lines;
  DebugLogHandler previous;
  DebugLogCapture() {
    previous = setDebugLogHandler([this](const std::string& line) { lines.push_back(line); });
  }
  ~DebugLogCapture() { setDebugLogHandler(previous); }
  bool has(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  int countContaining(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
};
