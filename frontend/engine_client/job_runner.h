// Runs a list of engine commands, several at once: each on a worker
// thread of its own through a ProcessRunner, the output of each kept
// apart. Everything the caller hears (start, end, clock ticks) arrives on
// the calling thread, so it may print without locks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "frontend/engine_client/process_runner.h"

struct JobResult {
  bool started = false;
  bool stopped = false;      // ended by a stop request
  int exitCode = 0;          // engine exit status, 128 + signal when killed
  std::string output;        // everything the engine printed
  long long elapsedMs = 0;
};

class JobRunner {
 public:
  size_t parallelJobs = 1;            // commands running at once (at least 1)
  ProcessPriority priority = ProcessPriority::Normal;  // of every engine run
  long long tickIntervalMs = 250;     // how often onTick is called while jobs run

  std::function<void(size_t index)> onStarted;
  std::function<void(size_t index, const JobResult& result)> onFinished;
  std::function<void()> onTick;
  // Polled on the calling thread: once it returns true, no further command
  // starts and every running one is ended (SIGTERM to its process group,
  // on which the engine removes its temporary files).
  std::function<bool()> stopRequested;

  // Runs every command (an argument vector each), in list order as far as
  // starting goes; returns when all started ones have ended.
  std::vector<JobResult> run(const std::vector<std::vector<std::string>>& commands);
};

// The line of an engine's output that says why it failed: the last line
// beginning with "Fatal Error: ", else the last line that is not empty.
std::string fatalLineOf(const std::string& output);

// The engine's warnings in its output, each from "Warning: " to the end
// of its line, in order.
std::vector<std::string> warningLinesOf(const std::string& output);
