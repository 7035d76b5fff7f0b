#include "engine/base/console.h"
#include "engine/base/fatal_error.h"
#include "engine/base/run_folder.h"
#include "engine/base/run_temp_files.h"
#include "engine/base/temp_file_deleter.h"
#include "engine/base/temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <set>
#include <utility>

namespace {

std::set<std::string>& registeredFiles() {
  static std::set<std::string> files;
  return files;
}

// Images may be analysed on several threads at once.
std::mutex& filesMutex() {
  static std::mutex mutex;
  return mutex;
}

// Set while the set of files is being changed: a signal arriving then
// must not walk it. Set by the signal handler when the run is ending:
// a thread that would change the set or has just created a file of the
// run stops there. (Lock-free atomics are safe in a signal handler.)
std::atomic<int> gChanging{0};
std::atomic<int> gEnding{0};
// Threads inside a TempFileCreation.
std::atomic<int> gCreating{0};

// Waits in a signal handler (nanosleep is safe there).
void pauseMs(long ms) {
  timespec pause{0, ms * 1000000L};
  nanosleep(&pause, nullptr);
}

// Stops the calling thread for good: the signal handler is ending the
// process.
[[noreturn]] void stopForEnd() {
  for (;;) pause();
}

// The signals that end a run.
sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  return set;
}

// Brackets a change of the set (made with the mutex held). The ending
// signals are held back on the changing thread meanwhile, so the handler
// never runs in the middle of the change it waits for: it runs on another
// thread, or on this one once the change is complete.
class SetChange {
 public:
  SetChange() {
    const sigset_t ending = endingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, &saved_);
    gChanging.store(1);
    if (gEnding.load() != 0) {
      gChanging.store(0);
      pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
      stopForEnd();
    }
  }
  ~SetChange() {
    gChanging.store(0);
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SetChange(const SetChange&) = delete;
  SetChange& operator=(const SetChange&) = delete;

 private:
  sigset_t saved_;
};

// Files queued for deletion are deleted first: the set must not change
// under the deleting thread once exit has begun.
void deleteAtExit() {
  waitForTempFileDeletions();
  deleteRegisteredTempFiles();
  closeRunFolder();
}

// Ctrl+C, a closed terminal or a kill from a front end ends the run; its
// temporary files go with it. unlink is safe in a signal handler. Other
// threads may still be creating files of the run: they stop as soon as
// they see gEnding, and a file created meanwhile is caught by a second
// pass. A change of the set in progress is always on another thread (see
// SetChange) and takes microseconds of running time; it is waited for
// however long a busy machine leaves that thread without a core, within
// a bound that keeps a wedged process from never ending.
void deleteFilesOnSignal() {
  gEnding.store(1);
  for (int waited = 0; (gChanging.load() != 0 || gCreating.load() != 0) && waited < 10000;
       ++waited)
    pauseMs(1);
  if (gChanging.load() == 0) {
    for (const std::string& path : registeredFiles()) unlink(path.c_str());
    pauseMs(2);
    for (const std::string& path : registeredFiles()) unlink(path.c_str());
    // Only what is kept on purpose is left now. (Were the set still
    // changing, a registered file might be taken for a kept one: the
    // folder is then left for the next run to remove.)
    closeRunFolder();
  }
}

void deleteOnSignal(int signal) {
  deleteFilesOnSignal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// SIGINT that the process sends itself is no user's interrupt: a library
// that gives up (OpenBLAS when it cannot start its threads, for one) ends
// the process that way. The run ends as on a fatal error.
void onSignal(int signal, siginfo_t* info, void*) {
  const bool selfSent = signal == SIGINT && info != nullptr && info->si_pid == getpid() &&
                        (info->si_code == SI_TKILL || info->si_code == SI_USER);
  if (!selfSent) {
    deleteOnSignal(signal);  // the signal ends the process once this returns
    return;
  }
  static const char kLine[] =
      "\nFatal Error: A library the engine uses stopped the run (see its message above)\n";
  deleteFilesOnSignal();
  if (write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0) {
    // Nothing more can be said.
  }
  _exit(1);
}

[[noreturn]] void endAsSignalled(int signal) {
  deleteOnSignal(signal);
  // A blocked signal stays pending; the default action must happen now.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  std::_Exit(128 + signal);
}

void installHandlers() {
  std::atexit(deleteAtExit);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

}  // namespace

void installRunEndHandlers() {
  // The set and its mutex are constructed before the handlers are
  // installed, so the exit handler runs before they are destroyed.
  registeredFiles();
  filesMutex();
  static const bool installed = (installHandlers(), true);
  (void)installed;
}

void registerTempFile(const std::string& path) {
  installRunEndHandlers();
  std::set<std::string>& files = registeredFiles();
  std::lock_guard<std::mutex> lock(filesMutex());
  const SetChange change;
  files.insert(path);
}

void releaseTempFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(filesMutex());
  const SetChange change;
  registeredFiles().erase(path);
}

void deleteTempFile(const std::string& path) {
  std::remove(path.c_str());
  releaseTempFile(path);
}

void deleteRegisteredTempFiles() {
  std::set<std::string>& files = registeredFiles();
  std::lock_guard<std::mutex> lock(filesMutex());
  const SetChange change;
  for (const std::string& path : files) std::remove(path.c_str());
  files.clear();
}

void stopIfRunEnding(const std::string& createdPath) {
  if (gEnding.load() == 0) return;
  unlink(createdPath.c_str());
  stopForEnd();
}

TempFileCreation::TempFileCreation(std::string path) : path_(std::move(path)) {
  const sigset_t ending = endingSignals();
  pthread_sigmask(SIG_BLOCK, &ending, &saved_);
  gCreating.fetch_add(1);
  if (gEnding.load() != 0) {
    gCreating.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    stopForEnd();
  }
}

void TempFileCreation::done() {
  if (!open_) return;
  open_ = false;
  if (gEnding.load() != 0) unlink(path_.c_str());
  gCreating.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  if (gEnding.load() != 0) stopForEnd();
}

void endRunAsTerminated() { endAsSignalled(SIGTERM); }
