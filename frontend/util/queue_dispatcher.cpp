/*
 * Any thread may post tasks into the mutex-guarded deque. The owner runs them with runPending,
 * waitAndRun or runUntil, and the condition variable wakes a waiting owner when a task arrives.
 */
#include "frontend/util/queue_dispatcher.h"

#include <algorithm>
#include <chrono>

void QueueDispatcher::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

int QueueDispatcher::runPending() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (tasks_.empty()) return ran;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Outside the lock: a task may post again.
    if (task) task();
    ++ran;
  }
}

int QueueDispatcher::waitAndRun(int timeoutMs) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // With the predicate, spurious wakeups are ignored, and a task posted before the wait begins
    // returns at once.
    posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !tasks_.empty(); });
  }
  return runPending();
}

bool QueueDispatcher::runUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  runPending();
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Each wait lasts at most 50 ms, so done() is checked again often: with 120 ms left, the next
    // wait is 50 ms.
    waitAndRun(static_cast<int>(std::min<long long>(left.count(), 50)));
  }
  return true;
}
