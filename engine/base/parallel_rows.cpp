// Row ranges on a pool of threads that live as long as the process:
// a run splits hundreds of small jobs, and starting threads for each of
// them cost more than the work on small images. The calling thread takes
// the last range. A job that arrives while the pool is busy (a call from
// inside a range, or from a second thread) starts threads of its own.
#include "engine/base/parallel_rows.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/first_error.h"
#include "engine/base/thread_budget.h"
#include "engine/base/thread_start.h"

namespace {

class RowPool {
 public:
  // Under a memory or process limit fewer helpers (or none) may start.
  explicit RowPool(int helpers) { threads_ = startThreads(helpers, [this](int i) { serve(i); }); }

  int helpers() const { return static_cast<int>(threads_.size()); }

  // Runs parts 0..helpers()-1 on the helpers; false when the pool is busy.
  bool tryRun(const std::function<void(int part)>& part, const std::function<void()>& own) {
    std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &part;
      pending_ = static_cast<int>(threads_.size());
      ++generation_;
    }
    wake_.notify_all();
    own();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
    return true;
  }

 private:
  void serve(int index) {
    unsigned long seen = 0;
    for (;;) {
      const std::function<void(int)>* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
        job = job_;
      }
      (*job)(index);
      std::lock_guard<std::mutex> lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex busy_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* job_ = nullptr;
  int pending_ = 0;
  unsigned long generation_ = 0;
};

thread_local bool tSingleThread = false;

RowPool& rowPool() {
  // Never destroyed, so that the end of the process never waits on or
  // tears down a helper that is still inside a job. A forked child has none of its parent's
  // threads: it starts a pool of its own.
  // (The parent's pool stays listed, so it is never reported as leaked.)
  static auto* pools = new std::vector<RowPool*>;
  static pid_t owner = 0;
  static std::mutex creation;
  std::lock_guard<std::mutex> lock(creation);
  if (pools->empty() || owner != getpid()) {
    pools->push_back(new RowPool(rowRangeThreads() - 1));
    owner = getpid();
  }
  return *pools->back();
}

}  // namespace

SingleThreadScope::SingleThreadScope() : outer_(tSingleThread) { tSingleThread = true; }
SingleThreadScope::~SingleThreadScope() { tSingleThread = outer_; }
bool workSplittingAllowed() { return !tSingleThread; }

int rowRangeThreads() { return processThreadCount(); }

void forRowRanges(int rows, size_t rowUnits, const std::function<void(int begin, int end)>& work) {
  if (rows <= 0) return;
  constexpr size_t kSmallJob = size_t{1} << 16;
  const int threads = rowRangeThreads();
  if (threads <= 1 || tSingleThread || rows < threads ||
      static_cast<size_t>(rows) * rowUnits < kSmallJob) {
    work(0, rows);
    return;
  }
  auto bound = [rows, threads](int part) {
    return static_cast<int>(static_cast<long long>(rows) * part / threads);
  };
  // An error in one part is thrown again here once every part has ended;
  // parts not yet begun by then are skipped.
  FirstError error;
  const std::function<void(int)> helperPart = [&](int part) {
    if (!error.happened()) error.run([&] { work(bound(part), bound(part + 1)); });
  };
  // The caller takes the last part and every part no helper took.
  auto ownParts = [&](int firstUntaken) {
    for (int part = firstUntaken; part < threads - 1; ++part) helperPart(part);
    if (!error.happened()) error.run([&] { work(bound(threads - 1), rows); });
  };
  RowPool& pool = rowPool();
  const int pooled = std::min(pool.helpers(), threads - 1);
  if (pool.tryRun(helperPart, [&] { ownParts(pooled); })) {
    error.rethrowIfAny();
    return;
  }

  std::vector<std::thread> helpers = startThreads(threads - 1, helperPart);
  ownParts(static_cast<int>(helpers.size()));
  for (std::thread& helper : helpers) helper.join();
  error.rethrowIfAny();
}
