#include "engine/base/level_memory.h"

#include <sys/resource.h>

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

namespace {

// The parallel memory budget, within an eighth of an address-space or
// data-size limit when one is set: a run under such a limit keeps its
// levels in files rather than run out of memory sooner than it used to.
double machineShare() {
  double share = parallelMemoryBudget();
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      share = std::min(share, static_cast<double>(limit.rlim_cur) / 8);
  }
  return share;
}

}  // namespace

LevelMemoryBudget& processLevelMemory() {
  static LevelMemoryBudget budget(
      chooseLevelMemoryBudget(std::getenv("ORVANE_MEMORY_MB"), machineShare()));
  return budget;
}
