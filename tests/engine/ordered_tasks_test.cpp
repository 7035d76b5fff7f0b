// Tasks run on several threads print as if they had run one after the
// other, and a task that ends the run ends it after the output of the
// tasks before it.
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
  EXPECT_EXIT_OUTPUT(runTasksInOrder(6, 2,
                                     [](int k, int) {
                                       consolePrintf("task %d;", k);
                                       if (k == 0) sleepMs(100);
                                       if (k == 2) fatalError("boom");
                                       consolePrintf("done %d\n", k);
                                     }),
                     1, "^task 0;done 0\ntask 1;done 1\ntask 2;\nFatal Error: boom\n$");
}

TEST(RunTasksInOrder, EndsWithTheStatusTheTaskEndedWith) {
  EXPECT_EXIT_OUTPUT(runTasksInOrder(3, 2,
                                     [](int k, int) {
                                       if (k == 1) {
                                         consolePrintf("Error reading scanline 7\n");
                                         endRunWithStatus(-1);
                                       }
                                     }),
                     255, "^Error reading scanline 7\n$");
}

TEST(ConsoleCapture, HoldsTheOutputOfItsOwnThreadOnly) {
  std::string held;
  const std::string printed = capturedStdout([&] {
    ConsoleCapture capture([](int) {});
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
