/*
 * Runs the engine commands of a planned job through a JobRunner and records how each batch ended.
 * Batches skipped for an existing result are settled and printed before anything starts. The rest
 * are handed to the runner in plan order, and toRun maps a runner index back to a plan index. The
 * runner's callbacks share the done and running counters, the stopping flag and the outcomes
 * vector. JobDisplay writes each finished line over the bar, and the next tick redraws the bar
 * below it.
 */
#include "frontend/batch/folder_job.h"

#include <string>

#include "frontend/batch/progress_line.h"
#include "frontend/util/ui_hooks.h"

namespace {

// Prints whole lines above the bar and keeps the bar drawn on a terminal.
class JobDisplay {
 public:
  explicit JobDisplay(const FolderJobSettings& s) : s_(s) {}

  void line(const std::string& text) {
    // "\r" followed by ESC[K erases the bar's line, so the text replaces the bar instead of
    // following it. Without a bar, plain lines are written with no control codes.
    if (s_.progressBar) std::fputs("\r\x1b[K", s_.out);
    std::fputs((text + "\n").c_str(), s_.out);
    std::fflush(s_.out);
  }
  void bar(size_t done, size_t total, size_t running, long long elapsedMs) {
    if (!s_.progressBar) return;
    // The bar is one column short of the terminal, and at least 1 column wide; for example, 80
    // columns give a line of at most 79 characters.
    std::string text = progressLine(done, total, running, elapsedMs, s_.width > 1 ? s_.width - 1 : 1);
    std::fputs(("\r" + text + "\x1b[K").c_str(), s_.out);
    std::fflush(s_.out);
  }
  void clearBar() {
    if (!s_.progressBar) return;
    std::fputs("\r\x1b[K", s_.out);
    std::fflush(s_.out);
  }

 private:
  // Held by reference: the settings must outlive the display, which they do inside runFolderJob.
  const FolderJobSettings& s_;
};

}  // namespace

std::vector<BatchOutcome> runFolderJob(const std::vector<PlannedBatch>& plan, const FolderJobSettings& settings) {
  std::vector<BatchOutcome> outcomes(plan.size());
  JobDisplay display(settings);

  // The runner's k-th command belongs to plan[toRun[k]], because commands is filled in this same
  // order.
  std::vector<size_t> toRun;  // plan indices
  for (size_t i = 0; i < plan.size(); ++i) {
    if (settings.skipExisting && plan[i].resultExists) {
      outcomes[i].end = BatchEnd::Skipped;
      display.line(batchEndLine(plan[i], plan.size(), outcomes[i]));
    } else {
      toRun.push_back(i);
    }
  }
  std::vector<std::vector<std::string>> commands;
  for (size_t i : toRun) commands.push_back(plan[i].command.argv);

  const long long start = tickCountMs();
  size_t done = 0, running = 0;
  bool stopping = false;
  JobRunner runner;
  runner.parallelJobs = settings.parallelJobs;
  runner.onStarted = [&](size_t) { ++running; };
  runner.onFinished = [&](size_t k, const JobResult& job) {
    --running;
    ++done;
    BatchOutcome& o = outcomes[toRun[k]];
    o.job = job;
    // An engine that finished just as the stop came has its result.
    o.end = job.exitCode == 0 ? BatchEnd::Done : job.stopped ? BatchEnd::Stopped : BatchEnd::Failed;
    display.line(batchEndLine(plan[toRun[k]], plan.size(), o));
    // A finished batch may still have been made differently than asked.
    for (const std::string& warning : warningLinesOf(job.output)) display.line("  " + warning);
  };
  runner.onTick = [&] {
    // Once stopping, the bar is no longer redrawn, so the interruption message stays the last line
    // on screen.
    if (!stopping) display.bar(done, commands.size(), running, tickCountMs() - start);
  };
  runner.stopRequested = [&] {
    // The flag latches: after the first true, interrupted() is not polled again and the message is
    // printed only once.
    if (!stopping && settings.interrupted && settings.interrupted()) {
      stopping = true;
      display.clearBar();
      std::fputs("orvanepro-batch: interrupted: no further batch starts, running engines are stopped\n",
                 stderr);
    }
    return stopping;
  };
  runner.run(commands);
  // Removes the last drawn bar, so the summary printed afterwards starts on a clean line.
  display.clearBar();
  return outcomes;
}
