// A child program run on a worker thread: what the owner's thread is told,
// in which order, and that nothing reaches an owner that has gone.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/engine_client/background_process.h"
#include "frontend/util/queue_dispatcher.h"
#include "frontend/util/ui_hooks.h"
#include "tests/frontend/hook_capture.h"

namespace {

// What the owner's thread saw, in order.
struct Recorder {
  // Each entry is "out:<piece>" or "end:<exit code>", in the order the handlers ran.
  std::vector<std::string> events;
  // Runs parallel to `events` and holds the thread of each handler call, so a test can check that
  // every call ran on the owner's thread.
  std::vector<std::thread::id> threads;

  // Replaces both handlers. Tests that need more behaviour set their own handler after this call,
  // and their handler still calls note.
  void attach(BackgroundProcess& process) {
    process.onOutput = [this](const std::string& piece) { note("out:" + piece); };
    process.onFinished = [this](int32_t rc) { note("end:" + std::to_string(rc)); };
  }
  void note(const std::string& event) {
    events.push_back(event);
    threads.push_back(std::this_thread::get_id());
  }
  std::string output() const {
    // Output pieces may be cut anywhere, so tests compare the joined text rather than single
    // events. `rfind(..., 0) == 0` is a prefix test.
    std::string all;
    for (const std::string& e : events)
      if (e.rfind("out:", 0) == 0) all += e.substr(4);
    return all;
  }
};

TEST(BackgroundProcess, OutputThenTheEndReachTheOwnersThreadInOrder) {
  QueueDispatcher dispatcher;
  BackgroundProcess process(dispatcher);
  Recorder seen;
  seen.attach(process);
  // The pause makes the output arrive as separate reads before the exit, which is reported as
  // "end:4".
  ASSERT_TRUE(process.start({"/bin/sh", "-c", "echo one; sleep 0.2; echo two; exit 4"}));
  EXPECT_TRUE(process.running());
  EXPECT_TRUE(seen.events.empty());  // nothing is handled until the owner runs the queue
  // Handlers run only inside the dispatcher. The assert fails if the child is still running when
  // the limit is reached.
  ASSERT_TRUE(dispatcher.runUntil([&] { return !process.running(); }, 20000));
  ASSERT_FALSE(seen.events.empty());
  EXPECT_EQ(seen.events.back(), "end:4");
  EXPECT_EQ(seen.output(), "one\ntwo\n");
  for (std::thread::id id : seen.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(BackgroundProcess, OneChildAtATimeAndTheNextMayStartFromTheEnd) {
  QueueDispatcher dispatcher;
  BackgroundProcess process(dispatcher);
  Recorder seen;
  seen.attach(process);
  int runs = 0;
  // Starting the second child from inside the end handler must succeed, so the process no longer
  // counts as running when onFinished is called.
  process.onFinished = [&](int32_t rc) {
    seen.note("end:" + std::to_string(rc));
    if (++runs == 1) {
      EXPECT_TRUE(process.start({"/bin/sh", "-c", "echo second"}));
    }
  };
  ASSERT_TRUE(process.start({"/bin/sh", "-c", "echo first"}));
  // A start while a child runs is refused, and "never" shows up in no event.
  EXPECT_FALSE(process.start({"/bin/sh", "-c", "echo never"}));
  ASSERT_TRUE(dispatcher.runUntil([&] { return runs == 2; }, 20000));
  EXPECT_EQ(seen.events, (std::vector<std::string>{"out:first\n", "end:0", "out:second\n", "end:0"}));
}

TEST(BackgroundProcess, AHandlerThatRunsAnEventLoopSeesNoLaterEventInsideIt) {
  QueueDispatcher dispatcher;
  BackgroundProcess process(dispatcher);
  Recorder seen;
  seen.attach(process);
  size_t seenInsideTheLoop = 0;
  process.onOutput = [&](const std::string& piece) {
    seen.note("out:" + piece);
    // Only the first output event enters the nested loop, which keeps the handler from recursing
    // into itself.
    if (seen.events.size() != 1) return;
    // As a modal message box would: the rest has arrived meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The later output and the end are queued by now, yet a nested runPending must not deliver
    // them to the handler that is still running. This is why seenInsideTheLoop stays 1.
    dispatcher.runPending();
    seenInsideTheLoop = seen.events.size();
  };
  ASSERT_TRUE(process.start({"/bin/sh", "-c", "echo one; sleep 0.1; echo two"}));
  ASSERT_TRUE(dispatcher.runUntil([&] { return !process.running(); }, 20000));
  EXPECT_EQ(seenInsideTheLoop, 1u);
  EXPECT_EQ(seen.events, (std::vector<std::string>{"out:one\n", "out:two\n", "end:0"}));
}

TEST(BackgroundProcess, AStartFailureIsShownOnTheOwnersThreadBeforeTheEnd) {
  QueueDispatcher dispatcher;
  BackgroundProcess process(dispatcher);
  Recorder seen;
  seen.attach(process);
  MessageBoxCapture boxes;
  // start returns true even for a missing program. The failure arrives later on the owner's thread
  // as a message box, and then as an end whose code is the errno value 2.
  ASSERT_TRUE(process.start({"/nonexistent/engine"}));
  ASSERT_TRUE(dispatcher.runUntil([&] { return !process.running(); }, 20000));
  EXPECT_EQ(boxes.texts,
            (std::vector<std::string>{"Cannot start /nonexistent/engine: No such file or directory (error 2)"}));
  EXPECT_EQ(seen.events, (std::vector<std::string>{"end:2"}));
  // The box text is also kept for the owner to read afterwards.
  EXPECT_EQ(process.lastStartError(), boxes.texts.front());
}

TEST(BackgroundProcess, FinishNowEndsTheChildAndHandlesItsEndAtOnce) {
  QueueDispatcher dispatcher;
  BackgroundProcess process(dispatcher);
  Recorder seen;
  seen.attach(process);
  // `exec` replaces the shell with sleep, so processId is the sleeping program itself and ending
  // it ends the child.
  ASSERT_TRUE(process.start({"/bin/sh", "-c", "echo started; exec sleep 30"}));
  // Waiting for the first output makes sure the child is running before it is ended.
  ASSERT_TRUE(dispatcher.runUntil([&] { return !seen.events.empty(); }, 20000));
  const pid_t child = process.processId();
  const long long before = tickCountMs();
  // finishNow ends the child and runs onFinished before it returns. The 5000 bound shows it does
  // not wait out the 30 s sleep.
  process.finishNow();
  EXPECT_LT(tickCountMs() - before, 5000);
  EXPECT_FALSE(process.running());
  // A child ended by a signal is reported as 128 plus the signal number.
  EXPECT_EQ(seen.events.back(), "end:" + std::to_string(128 + SIGTERM));
  // Signal 0 only probes. Getting -1 with ESRCH means the child is gone and has been reaped, not
  // left as a zombie.
  EXPECT_EQ(::kill(child, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  const size_t handled = seen.events.size();
  // Reports the worker queued for this child before finishNow are dropped, so its end is not
  // handled twice.
  dispatcher.runPending();
  EXPECT_EQ(seen.events.size(), handled);  // nothing twice
}

TEST(BackgroundProcess, NothingReachesAnOwnerThatHasGone) {
  QueueDispatcher dispatcher;
  // The recorder is shared and outlives the process. Its handlers hold a raw `this`, and the check
  // after the scope must read live memory.
  auto seen = std::make_shared<Recorder>();
  pid_t child = 0;
  {
    BackgroundProcess process(dispatcher);
    seen->attach(process);
    ASSERT_TRUE(process.start({"/bin/sh", "-c", "echo started; exec sleep 30"}));
    // The output is queued but not handled when the owner goes.
    while (process.processId() == 0) std::this_thread::yield();
    child = process.processId();
  }
  EXPECT_EQ(::kill(child, 0), -1);  // ended and reaped with its owner
  EXPECT_EQ(errno, ESRCH);
  // Queued reports for the destroyed process must reach no handler.
  dispatcher.runPending();
  EXPECT_TRUE(seen->events.empty());
}

}  // namespace
