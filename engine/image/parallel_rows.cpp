// Row ranges on std::thread: the calling thread takes the last range.
#include "engine/image/parallel_rows.h"

#include <algorithm>
#include <thread>
#include <vector>

int rowRangeThreads() {
  // Computed once; a hardware_concurrency of 0 becomes 1, and the count is capped at 4.
  static const int threads = static_cast<int>(
      std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  return threads;
}

void forRowRanges(int rows, size_t rowUnits, const std::function<void(int begin, int end)>& work) {
  if (rows <= 0) return;
  constexpr size_t kSmallJob = size_t{1} << 16;
  const int parts = std::min(rowRangeThreads(), rows);
  // Jobs under 65536 row units run on the calling thread.
  if (parts <= 1 || static_cast<size_t>(rows) * rowUnits < kSmallJob) {
    work(0, rows);
    return;
  }
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<size_t>(parts - 1));
  // Example: rows 10, parts 4 gives bounds 0, 2, 5, 7, 10; the calling thread takes 7..10. The
  // long long keeps rows * part from overflowing.
  auto bound = [rows, parts](int part) {
    return static_cast<int>(static_cast<long long>(rows) * part / parts);
  };
  for (int part = 0; part < parts - 1; ++part)
    helpers.emplace_back(work, bound(part), bound(part + 1));
  work(bound(parts - 1), rows);
  // Returns only after every range has finished.
  for (std::thread& helper : helpers) helper.join();
}
