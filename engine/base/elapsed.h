// The run's clock and its timing lines.
#pragma once

// Milliseconds on a monotonic clock, the "ticks" handed to printElapsed.
long clockTicks();
// Prints "%s:  Elapsed time=%.2f secs\n" when the timing lines are
// switched on (setProcessTraces).
void printElapsed(const char* label, long startTicks, long endTicks);
