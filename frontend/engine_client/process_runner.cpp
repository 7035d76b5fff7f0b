#include "frontend/engine_client/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontend/util/gui_services.h"

namespace {

// While the child is silent a stop request is still seen this often.
constexpr int STOP_CHECK_INTERVAL_MS = 50;

int niceForPriority(ProcessPriority priority) {
  switch (priority) {
    case ProcessPriority::Idle: return 19;
    case ProcessPriority::BelowNormal: return 10;
    case ProcessPriority::Normal: break;
  }
  return 0;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Child side, between fork and exec: only async-signal-safe calls. A
// failure writes errno to the report pipe, which exec would have closed.
[[noreturn]] void startChild(char* const* argv, const char* dir, int niceValue,
                             int outFd, int reportFd, pid_t parent) {
  auto fail = [reportFd]() {
    int err = errno;
    ssize_t ignored = ::write(reportFd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  };
  // The child ends with the front end: when the front end dies (killed,
  // crashed) the engine gets SIGTERM, on which it removes its temporary
  // files and exits. A front end that died before this line was reached
  // can no longer send it, so the child gives up at once.
  if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) fail();
  if (::getppid() != parent) ::_exit(127);
  ::setpgid(0, 0);
  if (niceValue > 0) {
    errno = 0;
    if (::nice(niceValue) == -1 && errno != 0) { /* keep the parent's priority */ }
  }
  int devNull = ::open("/dev/null", O_RDONLY);
  if (devNull < 0) fail();
  if (::dup2(devNull, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(outFd, 2) < 0) fail();
  if (dir != nullptr && ::chdir(dir) != 0) fail();
  // Nothing else of the front end leaks into the child.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, nullptr);
  ::sigaction(SIGINT, &dfl, nullptr);
  ::execvp(argv[0], argv);
  fail();
  ::_exit(127);
}

int32_t exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  bool inQuotes = false, inArg = false;
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (inArg) args.push_back(current);
      current.clear();
      inArg = false;
    } else {
      current += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(current);
  return args;
}

int ProcessRunner::addListener(Listener listener) {
  listeners_.emplace_back(nextListenerId_, std::move(listener));
  return nextListenerId_++;
}

void ProcessRunner::removeListener(int id) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    if (it->first == id) {
      listeners_.erase(it);
      return;
    }
}

void ProcessRunner::raiseStdOutArrived(const std::string& message) {
  // A copy, so that a listener may subscribe or unsubscribe inside.
  auto listeners = listeners_;
  for (auto& l : listeners)
    if (l.second) l.second(message);
}

void ProcessRunner::checkStopRequest(bool& stopAsked) {
  if (stopAsked || !stopWhen || !stopWhen()) return;
  stopAsked = true;
  terminateChild();
}

void ProcessRunner::reportStartError(int code, const std::string& what) {
  const MessageBoxHandler show = startErrorBox ? startErrorBox : MessageBoxHandler(showMessageBox);
  if (code == ENOMEM) {
    lastStartError = "Not enough memory is available to start the process. ";
    show(lastStartError, APP_TITLE, MsgBoxIcon::Error);
  } else {
    lastStartError = what + ": " + std::strerror(code) + " (error " + std::to_string(code) + ")";
    show(lastStartError, APP_TITLE, MsgBoxIcon::None);
  }
}


int32_t ProcessRunner::execute(const std::string& sCmdLine) {
  return execute(splitCommandLine(sCmdLine));
}

int32_t ProcessRunner::execute(const std::vector<std::string>& argv) {
  lastStartError.clear();
  if (argv.empty() || argv[0].empty()) {
    reportStartError(ENOENT, "Cannot start a program without a name");
    return ENOENT;
  }

  int outPipe[2] = {-1, -1};
  int reportPipe[2] = {-1, -1};
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    int err = errno;
    reportStartError(err, "Cannot make a pipe to read the output of " + argv[0]);
    return err;
  }
  if (::pipe2(reportPipe, O_CLOEXEC) != 0) {
    int err = errno;
    closeFd(outPipe[0]);
    closeFd(outPipe[1]);
    reportStartError(err, "Cannot make a pipe to read the output of " + argv[0]);
    return err;
  }

  // Everything the child needs is prepared before fork.
  std::vector<char*> cargv;
  cargv.reserve(argv.size() + 1);
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  const char* dir = launchDirectory.empty() ? nullptr : launchDirectory.c_str();
  int niceValue = niceForPriority(priority);

  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) startChild(cargv.data(), dir, niceValue, outPipe[1], reportPipe[1], parent);
  int forkErr = errno;
  closeFd(outPipe[1]);
  closeFd(reportPipe[1]);
  if (pid < 0) {
    closeFd(outPipe[0]);
    closeFd(reportPipe[0]);
    reportStartError(forkErr, "Cannot start " + argv[0]);
    return forkErr;
  }
  // The group exists before anyone may signal it.
  ::setpgid(pid, pid);
  {
    std::lock_guard<std::mutex> lock(reapMutex_);
    processId = pid;
    running_ = true;
  }

  // The report pipe closes at exec; an errno in it means exec never happened.
  int startErr = 0;
  ssize_t got;
  do {
    got = ::read(reportPipe[0], &startErr, sizeof startErr);
  } while (got < 0 && errno == EINTR);
  closeFd(reportPipe[0]);
  if (got == static_cast<ssize_t>(sizeof startErr)) {
    closeFd(outPipe[0]);
    int status = 0;
    {
      std::lock_guard<std::mutex> lock(reapMutex_);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
      running_ = false;
    }
    reportStartError(startErr, "Cannot start " + argv[0]);
    return startErr;
  }

  std::vector<char> buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 256));
  bool stopAsked = false;
  for (;;) {
    checkStopRequest(stopAsked);
    pollfd pfd{outPipe[0], POLLIN, 0};
    int ready = ::poll(&pfd, 1, STOP_CHECK_INTERVAL_MS);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;  // silent child: look for a stop request again
    ssize_t n = ::read(outPipe[0], buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n > 0) raiseStdOutArrived(std::string(buffer.data(), static_cast<size_t>(n)));
    if (n <= 0) break;  // end of pipe: every writer has closed it
  }
  closeFd(outPipe[0]);

  // The output has ended; the child normally exits right away.
  int status = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(reapMutex_);
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        running_ = false;
        break;
      }
      if (r < 0 && errno != EINTR) {
        running_ = false;
        return -1;
      }
    }
    checkStopRequest(stopAsked);
    ::poll(nullptr, 0, 10);
  }
  return exitCodeOf(status);
}

void ProcessRunner::signalChild(int signalNumber) {
  std::lock_guard<std::mutex> lock(reapMutex_);
  const pid_t pid = processId;
  if (running_ && pid > 0) ::kill(-pid, signalNumber);
}
