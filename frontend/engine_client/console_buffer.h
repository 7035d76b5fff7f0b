// The console window's text and its buffering: engine output is collected
// and written into the text at most about twice a second.
#pragma once

#include <functional>
#include <string>

#include "frontend/util/ui_hooks.h"

class ConsoleBuffer {
 public:
  std::string pendingOutput;     // output received but not yet shown
  long long lastFlushTicks = 0;  // time of the last flush (ms since start)

  // Called with every text appended to the console (the window shows it,
  // the batch command prints it).
  std::function<void(const std::string& appended)> onAppend;
  // Called when the text is emptied.
  std::function<void()> onClear;
  // Clock in ms since system start; replaceable for tests.
  std::function<long long()> clock = tickCountMs;

  const std::string& text() const { return text_; }
  void clear();                                  // empties the text, not pendingOutput
  void setMessage(const std::string& message);   // clear + appendMessage
  void appendMessage(const std::string& message);
  void flushBuffer();                            // shows and empties pendingOutput
  void procListener_stdOutArrived(const std::string& message);

 private:
  std::string text_;
};
