// How many threads the engine's parallel work uses: the CPUs this process
// may run on, within the memory the parallel work may claim, unless the
// environment variable ORVANE_THREADS sets the number.
#pragma once

#include <cstdint>

// The share of physical memory (an eighth) that parallel work may take
// for its extra buffers.
double parallelMemoryBudget();

// Worker threads for a process that may run on `cpus` CPUs, given the
// ORVANE_THREADS text (null when unset) and the memory budget in bytes:
// a positive integer in the text wins (up to kMaxThreads); otherwise the
// CPUs, as many as the budget affords at kThreadBytes each, at least 1.
inline constexpr int kMaxThreads = 256;
inline constexpr double kThreadBytes = 16.0 * 1024 * 1024;
int chooseThreadCount(const char* requested, int cpus, double memoryBudget);

// The thread count of this process, chosen once from its CPU affinity
// mask, the environment and the memory budget.
int processThreadCount();
