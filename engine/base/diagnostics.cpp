/*
 * Keeps the trace switches and the per-kind line counts in one static made on first use;
 * setProcessTraces stores the switches and later calls only load them.
 */
#include "engine/base/diagnostics.h"

#include <atomic>

namespace {

// The process's trace switches and line counts (see diagnostics.h).
struct ProcessTraces {
  std::atomic<bool> showTimes{false};
  std::atomic<bool> traceMemory{false};
  std::atomic<int> counts[3] = {0, 0, 0};
};

ProcessTraces& processTraces() {
  static ProcessTraces traces;
  return traces;
}

}  // namespace

void setProcessTraces(bool showTimes, bool traceMemory) {
  processTraces().showTimes.store(showTimes);
  processTraces().traceMemory.store(traceMemory);
}

bool timingLinesOn() { return processTraces().showTimes.load(); }
bool memoryTraceOn() { return processTraces().traceMemory.load(); }

// An atomic post-increment, so each kind counts from 0 and no two calls get one number.
int nextTraceNumber(TraceCount kind) { return processTraces().counts[kind]++; }
