// One child program run on a worker thread, so the thread that starts it
// never waits: its output, a start failure's message and its end reach
// the owner's thread through a Dispatcher, in the order they happened.
// Every handler runs on the owner's thread; none runs after destruction.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/engine_client/process_runner.h"

class Dispatcher;

class BackgroundProcess {
 public:
  explicit BackgroundProcess(Dispatcher& dispatcher);
  // Ends a child still running and waits for it.
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  ProcessPriority priority = ProcessPriority::Idle;
  std::string launchDirectory;  // empty: the current directory
  std::function<void(const std::string& piece)> onOutput;
  // The exit code as ProcessRunner::execute returns it.
  std::function<void(int32_t exitCode)> onFinished;

  // Starts argv; false (nothing started) while the last run has not
  // finished yet: one child at a time.
  bool start(const std::vector<std::string>& argv);
  // Started and its end not yet handled.
  bool running() const { return running_; }
  // Ends the child's process group; the end arrives as usual.
  void stop();
  // Ends the child and waits for it here, without a message loop (a child
  // that ignores SIGTERM gets SIGKILL after a while), then handles what
  // it left at once, onFinished included.
  void finishNow();

  pid_t processId() const;  // of the current or last child, 0 before
  const std::string& lastStartError() const { return lastStartError_; }

 private:
  struct Shared;
  void deliverPending();
  void joinWorker();

  Dispatcher& dispatcher_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  bool running_ = false;
  std::string lastStartError_;
};
