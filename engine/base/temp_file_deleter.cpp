#include "engine/base/temp_file_deleter.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/base/run_temp_files.h"

namespace {

// The queue outlives every static object: the thread that serves it is
// never joined (a run may end with fatalError at any moment) and must
// not find its mutex destroyed.
struct DeletionQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> paths;
  bool busy = false;  // a path taken from the queue is being deleted
  bool started = false;
};

// One queue per process: a forked child (a death test, say) has no
// deleting thread and starts a queue of its own.
DeletionQueue& queue() {
  static DeletionQueue* q = nullptr;
  static pid_t owner = 0;
  if (q == nullptr || owner != getpid()) {
    q = new DeletionQueue;
    owner = getpid();
  }
  return *q;
}

void serve(DeletionQueue* q) {
  std::unique_lock<std::mutex> lock(q->mutex);
  for (;;) {
    q->changed.wait(lock, [q] { return !q->paths.empty(); });
    const std::string path = std::move(q->paths.front());
    q->paths.pop_front();
    q->busy = true;
    lock.unlock();
    deleteTempFile(path);
    lock.lock();
    q->busy = false;
    q->changed.notify_all();
  }
}

}  // namespace

void deleteTempFilesLater(std::vector<std::string> paths) {
  DeletionQueue& q = queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  if (!q.started) {
    try {
      std::thread(serve, &q).detach();
      q.started = true;
    } catch (const std::system_error&) {
      // No thread to be had (a memory or process limit): deleted now.
      lock.unlock();
      for (const std::string& path : paths) deleteTempFile(path);
      return;
    }
  }
  for (std::string& path : paths) q.paths.push_back(std::move(path));
  q.changed.notify_all();
}

void waitForTempFileDeletions() {
  DeletionQueue& q = queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  q.changed.wait(lock, [&q] { return q.paths.empty() && !q.busy; });
}
