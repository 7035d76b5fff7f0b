// Tasks run on several threads print as if they had run one after the
// other, and a task that fails hands its error to the caller after the
// output of the tasks before it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/console.h"
#include "engine/base/fatal_error.h"
#include "engine/base/ordered_tasks.h"

#include "tests/engine/image_test_support.h"

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(RunTasksInOrder, PrintsInTaskOrderWhateverOrderTheyFinishIn) {
  static constexpr int kTasks = 9;
  std::string expected;
  for (int k = 0; k < kTasks; ++k)
    expected += "[" + std::to_string(k) + "]" + std::string(static_cast<size_t>(k), '.') + "\n";
  for (int workers : {1, 2, 3}) {
    const std::string output = capturedStdout([&] {
      runTasksInOrder(kTasks, workers, [](int k, int) {
        consolePrintf("[%d]", k);
        sleepMs((kTasks - k) * 3);  // earlier tasks finish later
        for (int i = 0; i < k; ++i) consolePutchar('.');
        consoleWrite("\n");
      });
    });
    EXPECT_EQ(output, expected) << workers << " workers";
  }
}

TEST(RunTasksInOrder, NoTwoRunningTasksShareAWorker) {
  constexpr int kWorkers = 3;
  std::vector<std::atomic<int>> busy(kWorkers);
  std::atomic<int> clashes{0};
  std::atomic<int> done{0};
  capturedStdout([&] {
    runTasksInOrder(40, kWorkers, [&](int k, int worker) {
      if (busy[static_cast<size_t>(worker)]++ != 0) ++clashes;
      sleepMs(k % 3);
      --busy[static_cast<size_t>(worker)];
      ++done;
    });
  });
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_EQ(done.load(), 40);
}

TEST(RunTasksInOrder, FatalErrorComesAfterTheOutputOfEarlierTasksAndNothingLater) {
  // Task 0 is slow, task 2 fails at once: the failure waits for task 0.
  for (int workers : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    EXPECT_ENGINE_ERROR(runTasksInOrder(6, workers,
                                        [&](int k, int) {
                                          consolePrintf("task %d;", k);
                                          if (k == 0) sleepMs(100);
                                          if (k == 2) fatalError("boom");
                                          consolePrintf("done %d\n", k);
                                        }),
                        1, "^task 0;done 0\ntask 1;done 1\ntask 2;\nFatal Error: boom\n$");
  }
}

TEST(RunTasksInOrder, HandsOnTheErrorOfTheFirstFailingTaskWithItsStatus) {
  // Task 3 fails first in time, task 1 first in order: task 1's error
  // (a row read, status 255) ends the run; task 3's is dropped.
  EXPECT_ENGINE_ERROR(runTasksInOrder(5, 3,
                                      [](int k, int) {
                                        if (k == 1) {
                                          sleepMs(50);
                                          throw rowReadError(7);
                                        }
                                        if (k == 3) fatalError("later task");
                                      }),
                      255, "^Error reading scanline 7\n$");
}

TEST(RunTasksInOrder, AfterAnErrorTheNextRunWorksAsUsual) {
  EXPECT_THROW(runTasksInOrder(4, 2, [](int k, int) { if (k == 0) fatalError("first run"); }),
               EngineError);
  std::atomic<int> done{0};
  const std::string output = capturedStdout([&] {
    runTasksInOrder(4, 2, [&](int k, int) {
      consolePrintf("%d", k);
      ++done;
    });
  });
  EXPECT_EQ(output, "0123");
  EXPECT_EQ(done.load(), 4);
}

TEST(ConsoleCapture, HoldsTheOutputOfItsOwnThreadOnly) {
  std::string held;
  const std::string printed = capturedStdout([&] {
    ConsoleCapture capture;
    consolePrintf("captured %d ", 1);
    std::thread other([] { consolePrintf("direct\n"); });
    other.join();
    consolePutchar('x');
    held = capture.text();
  });
  EXPECT_EQ(held, "captured 1 x");
  EXPECT_EQ(printed, "direct\n");
}

}  // namespace
