#include "engine/base/thread_budget.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace {

// CPUs in the affinity mask (which follows taskset and container CPU
// sets, unlike the count of the machine's cores).
int affinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// The positive integer in text, or 0 when it is anything else.
long positiveInteger(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0) return 0;
  return value;
}

}  // namespace

double parallelMemoryBudget() {
  const double memory =
      static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
  return memory > 0 ? memory / 8 : 0.0;
}

int chooseThreadCount(const char* requested, int cpus, double memoryBudget) {
  if (const long wanted = positiveInteger(requested); wanted > 0)
    return static_cast<int>(std::min<long>(wanted, kMaxThreads));
  const double affordable = std::max(1.0, memoryBudget / kThreadBytes);
  const int bounded = static_cast<int>(std::min({static_cast<double>(cpus), affordable,
                                                 static_cast<double>(kMaxThreads)}));
  return std::max(1, bounded);
}

int processThreadCount() {
  static const int threads =
      chooseThreadCount(std::getenv("ORVANE_THREADS"), affinityCpus(), parallelMemoryBudget());
  return threads;
}
