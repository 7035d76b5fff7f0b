// Independent tasks run on several threads while their console output is
// printed as if they had run one after the other.
#pragma once

#include <functional>

// Runs task(k, worker) for k = 0..count-1 on `workers` threads (worker =
// 0..workers-1 names the thread, e.g. to pick its buffers). The calling
// thread prints each task's captured output in the order of k as soon as
// it and every task before it are done. When a task throws (a fatal
// error, say), the output of the tasks before it and its own are printed,
// no further task starts, and once the running ones have ended the
// exception is thrown again here; errors of later tasks are dropped.
void runTasksInOrder(int count, int workers, const std::function<void(int k, int worker)>& task);
