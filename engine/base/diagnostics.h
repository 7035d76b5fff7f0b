// What a run shows and keeps besides its result, for the person running
// it or looking into it: the verbosity of its console lines, the kept
// intermediate files, the timing lines and the allocation trace.
#pragma once

struct Diagnostics {
  int verbosity = 0;         // -v: more console lines
  bool debugFiles = false;   // -d: intermediate files kept (and written compressed)
  bool showTimes = false;    // -dt: timing lines
  bool traceMemory = false;  // -dm: trace of allocations and TIFF handles
};

// The timing lines and the allocation trace are process state, switched
// once before any work starts: they are read by the plumbing under every
// layer (each tracked allocation, each pixel conversion, each TIFF handle),
// where an extra argument on every such call would serve only a debugging
// aid. Everything else of Diagnostics is passed as an argument.
void setProcessTraces(bool showTimes, bool traceMemory);
bool timingLinesOn();
bool memoryTraceOn();

// The numbers of the trace lines, one count per kind of line, counted
// over the whole process.
enum TraceCount : int { TRACE_ALLOC = 0, TRACE_FREE = 1, TRACE_CLOSE = 2 };
int nextTraceNumber(TraceCount kind);
