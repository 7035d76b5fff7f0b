// Runs one child program (the engine) with its standard output and
// standard error in one pipe, handing the output out piece by piece. The
// call blocks: a window runs it on a worker thread (see BackgroundProcess).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "frontend/util/gui_services.h"

// How much the child yields to other programs: its nice value.
enum class ProcessPriority {
  Idle,         // nice 19: runs on what the machine has spare
  BelowNormal,  // nice 10
  Normal,       // nice 0
};

// Splits a command text into arguments: blanks separate, double quotes
// group (and are dropped), nothing is escaped. Used only for texts the
// program built itself; callers that hold an argument vector pass it directly.
std::vector<std::string> splitCommandLine(const std::string& text);

class ProcessRunner {
 public:
  using Listener = std::function<void(const std::string& message)>;

  int32_t bufferSize = 256;       // most bytes taken from the pipe per read
  std::string launchDirectory;    // empty: the current directory
  ProcessPriority priority = ProcessPriority::Idle;
  std::atomic<pid_t> processId{0};  // child of the current or last call
  // Why the last call could not start its program ("Cannot start
  // /usr/bin/orvane: No such file or directory (error 2)"), else empty.
  std::string lastStartError;

  // Asked about every 50 ms on the calling thread while the child runs;
  // true ends the child's process group (once). Empty: never.
  std::function<bool()> stopWhen;
  // Shows why a program could not start; empty: showMessageBox. A worker
  // thread hands the message to the window's thread through it.
  MessageBoxHandler startErrorBox;

  // Subscribes to stdOutArrived; the id removes the listener again.
  int addListener(Listener listener);
  void removeListener(int id);

  // Starts argv[0] (searched on PATH when it has no '/') with the
  // arguments, in a process group of its own and with SIGTERM as its
  // parent-death signal: the child is ended when the thread that called
  // execute ends, so it never runs on after the front end has died
  // (call it from a thread that outlives the child), raises stdOutArrived
  // per piece of output (on the calling thread) and returns the
  // exit code (128 + signal number when the child was killed), or the
  // system error number when the child could not be started (2 for a
  // missing program), after a message box (startErrorBox) saying so.
  int32_t execute(const std::vector<std::string>& argv);
  // The same for a command text (see splitCommandLine).
  int32_t execute(const std::string& sCmdLine);

  // Ends the child's whole process group (for an interrupted front end).
  // Safe from any thread; nothing happens once the child has been reaped.
  void terminateChild() { signalChild(SIGTERM); }
  void signalChild(int signalNumber);

 private:
  void raiseStdOutArrived(const std::string& message);
  void checkStopRequest(bool& stopAsked);
  void reportStartError(int code, const std::string& what);

  std::vector<std::pair<int, Listener>> listeners_;
  // Guards running_ against the reaping, so a signal never reaches a
  // process group whose number the system may have given away again.
  std::mutex reapMutex_;
  bool running_ = false;  // a child started and not yet reaped
  int nextListenerId_ = 1;
};
