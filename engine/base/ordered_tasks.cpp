#include "engine/base/ordered_tasks.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/base/console.h"

namespace {

struct TaskResult {
  std::string text;
  bool finished = false;
  bool endedRun = false;
  int status = 0;
};

class OrderedTasks {
 public:
  OrderedTasks(int count, const std::function<void(int, int)>& task)
      : task_(task), results_(static_cast<size_t>(count)) {}

  void work(int worker) {
    for (;;) {
      int k = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_ || next_ >= static_cast<int>(results_.size())) return;
        k = next_++;
        ++running_;
      }
      TaskResult& result = results_[static_cast<size_t>(k)];
      ConsoleCapture capture([&](int status) { finish(result, capture.text(), true, status); });
      task_(k, worker);
      finish(result, capture.text(), false, 0);
    }
  }

  // Prints the results in order. Returns the task that ended the run
  // (once no task runs any more), or null.
  const TaskResult* printInOrder() {
    for (TaskResult& result : results_) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return result.finished; });
      consoleWrite(result.text);
      if (!result.endedRun) continue;
      stop_ = true;
      changed_.wait(lock, [&] { return running_ == 0; });
      return &result;
    }
    return nullptr;
  }

 private:
  void finish(TaskResult& result, std::string& text, bool endedRun, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    result.text = std::move(text);
    result.endedRun = endedRun;
    result.status = status;
    result.finished = true;
    --running_;
    changed_.notify_all();
  }

  const std::function<void(int, int)>& task_;
  std::vector<TaskResult> results_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int next_ = 0;
  int running_ = 0;
  bool stop_ = false;
};

}  // namespace

void runTasksInOrder(int count, int workers, const std::function<void(int k, int worker)>& task) {
  if (count <= 0) return;
  // The state outlives a run that ends from here: exit() leaves the
  // waiting threads and what they refer to alone.
  auto* tasks = new OrderedTasks(count, task);
  std::vector<std::thread> threads;
  // Under a memory or process limit fewer threads (or none) may start.
  try {
    for (int w = 0; w < workers; ++w) threads.emplace_back([tasks, w] { tasks->work(w); });
  } catch (const std::system_error&) {
  }
  if (threads.empty()) {
    delete tasks;
    for (int k = 0; k < count; ++k) task(k, 0);
    return;
  }
  if (const TaskResult* ended = tasks->printInOrder()) {
    // The thread that ended the run never returns.
    for (std::thread& thread : threads) thread.detach();
    endRunWithStatus(ended->status);
  }
  for (std::thread& thread : threads) thread.join();
  delete tasks;
}
