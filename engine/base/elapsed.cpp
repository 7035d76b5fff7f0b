// Timing lines of -dt.
#include <time.h>

#include <cstdio>

#include "engine/base/console.h"
#include "engine/base/diagnostics.h"
#include "engine/base/elapsed.h"

long clockTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole seconds become milliseconds, and the nanoseconds add whole milliseconds only: 2 s and
  // 3,999,999 ns give 2003.
  return static_cast<long>(now.tv_sec) * 1000L + static_cast<long>(now.tv_nsec / 1000000L);
}

void printElapsed(const char* label, long startTicks, long endTicks) {
  if (!timingLinesOn()) return;
  // A span of 1500 ticks prints as 1.50 secs.
  consolePrintf("%s:  Elapsed time=%.2f secs\n", label,
              static_cast<double>(endTicks - startTicks) / 1000.0);
}
