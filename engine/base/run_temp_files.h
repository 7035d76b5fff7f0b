// Temporary files of the running engine that must not outlive it. Every
// file registered here and not yet released is deleted when the process
// exits, so a run that ends through fatalError (or any other exit) leaves
// no temporary file behind. Files kept on purpose (-d, -f, preview cache)
// are simply never registered. The run's work folder goes too, with the
// kept files moved up out of it (run_folder.h). SIGINT, SIGTERM and SIGHUP delete them too
// before the process ends with the signal. The registry is the one piece
// of mutable process state the engine keeps on purpose: a signal handler
// takes no arguments, so it can only find the files through it.
#pragma once

#include <signal.h>

#include <string>

// Installs the exit and signal handlers that clean up after the run
// (once; later calls do nothing).
void installRunEndHandlers();
// Remembers path for deletion at exit (installs the exit handler once).
void registerTempFile(const std::string& path);
// Forgets path: it was deleted, renamed or is to be kept after all.
void releaseTempFile(const std::string& path);
// Deletes path (a missing file is fine) and forgets it.
void deleteTempFile(const std::string& path);
// Deletes every registered file now; used by the exit handler.
void deleteRegisteredTempFiles();
// Ends the run as SIGTERM would: registered files are deleted and the
// process ends by that signal. For a console nobody reads any more.
[[noreturn]] void endRunAsTerminated();
// Called by whoever has just created a file of the run: when a signal is
// ending the run meanwhile (its deletion may already have passed this
// name), removes the file and stops the calling thread.
void stopIfRunEnding(const std::string& createdPath);

// Brackets the creation of a file of the run by the calling thread. While
// it lives, the ending signals wait on this thread and a signal handler
// running elsewhere waits for it, so the file is either never created
// (the run was already ending: the thread stops at once) or removed by
// done() before the process ends.
class TempFileCreation {
 public:
  explicit TempFileCreation(std::string path);
  ~TempFileCreation() { done(); }
  TempFileCreation(const TempFileCreation&) = delete;
  TempFileCreation& operator=(const TempFileCreation&) = delete;
  // The file now exists (or could not be made): when the run is ending,
  // removes it and stops the calling thread.
  void done();

 private:
  std::string path_;
  bool open_ = true;
  sigset_t saved_;
};
