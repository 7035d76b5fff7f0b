// A dispatcher for programs without a window loop (the command-line tool,
// the tests): posted tasks wait in a queue until the owner runs them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "frontend/util/dispatcher.h"

class QueueDispatcher : public Dispatcher {
 public:
  void post(std::function<void()> task) override;

  // Runs the tasks posted so far, and those they post; returns how many ran.
  int runPending();
  // Waits up to timeoutMs for a task, then runs what is pending.
  int waitAndRun(int timeoutMs);
  // Runs tasks as they come until done() holds; false when timeoutMs
  // passed first.
  bool runUntil(const std::function<bool()>& done, int timeoutMs);

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};
