/*
 * Runs indexed tasks on worker threads and prints their output in index order. Each worker takes
 * the next free index under the mutex, runs the task while a ConsoleCapture collects its output,
 * and stores the text and any exception in that index's slot. The calling thread walks the slots
 * in order, waiting on the condition variable until each one is finished before replaying its
 * text. A failed slot sets stop_, so workers take no new index, and the caller waits until
 * running_ is zero before returning that error.
 */
#include "engine/base/ordered_tasks.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/console.h"
#include "engine/base/thread_start.h"

namespace {

struct TaskResult {
  std::string text;
  bool finished = false;
  std::exception_ptr error;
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
      // The reference stays valid without the lock because results_ is sized once in the
      // constructor and never resized.
      TaskResult& result = results_[static_cast<size_t>(k)];
      ConsoleCapture capture;
      std::exception_ptr error;
      try {
        task_(k, worker);
      } catch (...) {
        error = std::current_exception();
      }
      finish(result, capture.text(), error);
    }
  }

  // Prints the results in order. Returns the error of the first task that
  // failed (once no task runs any more), or null.
  std::exception_ptr printInOrder() {
    for (TaskResult& result : results_) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return result.finished; });
      consoleReplay(result.text);
      if (!result.error) continue;
      stop_ = true;
      changed_.wait(lock, [&] { return running_ == 0; });
      return result.error;
    }
    return nullptr;
  }

 private:
  void finish(TaskResult& result, std::string& text, std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    result.text = std::move(text);
    result.error = std::move(error);
    result.finished = true;
    --running_;
    changed_.notify_all();
  }

  // Only a reference is kept, so the function must outlive this object; runTasksInOrder keeps both
  // within its own call.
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
  OrderedTasks tasks(count, task);
  std::vector<std::thread> threads = startThreads(workers, [&tasks](int w) { tasks.work(w); });
  // With no thread started, the tasks run here one after another with uncaptured output, and an
  // exception leaves at once.
  if (threads.empty()) {
    for (int k = 0; k < count; ++k) task(k, 0);
    return;
  }
  const std::exception_ptr error = tasks.printInOrder();
  for (std::thread& thread : threads) thread.join();
  if (error) std::rethrow_exception(error);
}
