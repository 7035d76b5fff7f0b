// Splitting row-independent image work over the processor's cores. Each
// part covers whole rows and writes only its own output rows, so the
// result is the same as one pass over all rows, whatever order the ranges run in.
#pragma once

#include <cstddef>
#include <functional>

// Calls work(begin, end) for consecutive row ranges that cover 0..rows-1,
// on up to rowRangeThreads() threads (see thread_budget.h). Small
// jobs (fewer than about 64 K units of work in all, rowUnits per row) run
// in the calling thread as one range. Returns when every part is done.
// An exception that work raises in any part (on any thread) is thrown
// from here once no part runs any more: the first one raised; parts not
// yet begun are skipped.
void forRowRanges(int rows, size_t rowUnits, const std::function<void(int begin, int end)>& work);

// Number of parts forRowRanges uses for large jobs.
int rowRangeThreads();

// While alive, forRowRanges and the other work splitting on this thread
// (background file writes) run everything in the calling thread: the
// caller already keeps every core busy.
class SingleThreadScope {
 public:
  SingleThreadScope();
  ~SingleThreadScope();
  SingleThreadScope(const SingleThreadScope&) = delete;
  SingleThreadScope& operator=(const SingleThreadScope&) = delete;

 private:
  bool outer_;
};

// False inside a SingleThreadScope.
bool workSplittingAllowed();
