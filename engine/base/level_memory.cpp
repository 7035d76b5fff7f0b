#include "engine/base/level_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "engine/base/thread_budget.h"

uint64_t chooseLevelMemoryBudget(const char* requested, double parallelBudget) {
  if (requested != nullptr && *requested != '\0') {
    char* end = nullptr;
    errno = 0;
    const long long megabytes = std::strtoll(requested, &end, 10);
    if (errno == 0 && *end == '\0' && megabytes >= 0 && megabytes <= (1LL << 40))
      return static_cast<uint64_t>(megabytes) << 20;
  }
  const double machine = std::max(0.0, parallelBudget);
  return std::min(kLevelMemoryCap, static_cast<uint64_t>(machine));
}

bool LevelMemoryBudget::reserve(uint64_t bytes) {
  uint64_t taken = taken_.load();
  do {
    if (bytes > budget_ || taken > budget_ - bytes) return false;
  } while (!taken_.compare_exchange_weak(taken, taken + bytes));
  return true;
}

LevelMemoryBudget& processLevelMemory() {
  static LevelMemoryBudget budget(
      chooseLevelMemoryBudget(std::getenv("ORVANE_MEMORY_MB"), parallelMemoryBudget()));
  return budget;
}
