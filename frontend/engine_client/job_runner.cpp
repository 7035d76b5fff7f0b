/*
 * Runs commands on up to parallelJobs worker threads; each worker takes the next index from a
 * shared counter and runs that command through its own ProcessRunner. The calling thread waits on
 * a condition variable, swaps out the queued start and finish events, and calls the caller's hooks
 * outside the lock. The results vector is sized before any thread starts, and each entry is
 * written by the worker that took its index. A stop seen by the calling thread sets a shared flag,
 * which workers check before taking a job and which each runner's stopWhen polls.
 */
#include "frontend/engine_client/job_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "frontend/engine_client/process_runner.h"
#include "frontend/util/ui_hooks.h"

namespace {

struct Event {
  bool finished = false;  // else: started
  size_t index = 0;
};

// What the workers and the calling thread share.
struct SharedState {
  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0;
  // Counts workers, not commands: it reaches zero only when every worker has left its loop.
  size_t running = 0;  // workers not yet done
  std::deque<Event> events;
  std::atomic<bool> stop{false};
};

}  // namespace

std::vector<JobResult> JobRunner::run(const std::vector<std::vector<std::string>>& commands) {
  std::vector<JobResult> results(commands.size());
  SharedState shared;
  // For example, parallelJobs 0 with 5 commands gives 1 worker, and 8 with 3 commands gives 3.
  // With no commands there are no workers, and the first wait returns at once because running is
  // 0.
  const size_t workers = std::min(std::max<size_t>(parallelJobs, 1), commands.size());
  shared.running = workers;

  auto work = [&]() {
    for (;;) {
      size_t index;
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.stop || shared.next >= commands.size()) break;
        index = shared.next++;
        // The started event is queued under the same lock that hands out the index, so start
        // events arrive in index order.
        results[index].started = true;
        shared.events.push_back({false, index});
      }
      shared.changed.notify_all();
      JobResult& result = results[index];
      ProcessRunner runner;
      runner.priority = priority;
      runner.addListener([&result](const std::string& piece) { result.output += piece; });
      bool terminated = false;
      // Polled by the runner on this worker's thread. Once the stop flag is seen, terminated stays
      // true and is reported as result.stopped.
      runner.stopWhen = [&]() {
        if (shared.stop) terminated = true;
        return terminated;
      };
      long long start = tickCountMs();
      result.exitCode = runner.execute(commands[index]);
      // A start failure is added to the job's output so that fatalLineOf can report it.
      if (!runner.lastStartError.empty()) result.output += runner.lastStartError + "\n";
      result.elapsedMs = tickCountMs() - start;
      result.stopped = terminated;
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.events.push_back({true, index});
      }
      shared.changed.notify_all();
    }
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      --shared.running;
    }
    shared.changed.notify_all();
  };

  // Threads that live until their engines have ended: an engine gets
  // SIGTERM when the thread that started it ends.
  std::vector<std::thread> threads;
  for (size_t i = 0; i < workers; ++i) threads.emplace_back(work);

  std::unique_lock<std::mutex> lock(shared.mutex);
  for (;;) {
    // Wakes on an event or when all workers are done, and otherwise after tickIntervalMs so that
    // onTick and the stop poll still run.
    shared.changed.wait_for(lock, std::chrono::milliseconds(tickIntervalMs),
                            [&] { return !shared.events.empty() || shared.running == 0; });
    std::deque<Event> events;
    events.swap(shared.events);
    bool allDone = shared.running == 0;
    // The hooks run without the lock so that workers are not held up while the caller prints.
    lock.unlock();
    for (const Event& e : events) {
      if (!e.finished && onStarted) onStarted(e.index);
      if (e.finished && onFinished) onFinished(e.index, results[e.index]);
    }
    if (!shared.stop && stopRequested && stopRequested()) shared.stop = true;
    if (onTick) onTick();
    lock.lock();
    // allDone was read before the lock was released; the loop ends only if no event has arrived
    // since, so events queued in that gap are delivered in another round.
    if (allDone && shared.events.empty()) break;
  }
  lock.unlock();
  for (auto& t : threads) t.join();
  return results;
}

std::string fatalLineOf(const std::string& output) {
  std::string lastFatal, lastLine;
  size_t start = 0;
  while (start < output.size()) {
    // Lines end at either '\r' or '\n'. "\r\n" therefore yields an empty line in between, which
    // the check below skips as last line.
    size_t end = output.find_first_of("\r\n", start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    size_t fatal = line.find("Fatal Error: ");
    // Takes the text from the marker onward, even when the marker is not at the start of the line.
    if (fatal != std::string::npos) lastFatal = line.substr(fatal);
    // A line made only of spaces, tabs and dots never counts as the last line.
    if (line.find_first_not_of(" \t.") != std::string::npos) lastLine = line;
    start = end + 1;
  }
  return lastFatal.empty() ? lastLine : lastFatal;
}

std::vector<std::string> warningLinesOf(const std::string& output) {
  std::vector<std::string> warnings;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find_first_of("\r\n", start);
    if (end == std::string::npos) end = output.size();
    // The search starts at the line but runs through the whole output, so a hit at or past end
    // belongs to a later line and is skipped here. Only the first "Warning: " on each line is
    // taken.
    const size_t warning = output.find("Warning: ", start);
    if (warning < end) warnings.push_back(output.substr(warning, end - warning));
    start = end + 1;
  }
  return warnings;
}
