/*
 * Monotonic milliseconds, so changes to the wall clock do not affect it.
 */
#include "frontend/util/ui_hooks.h"

#include <time.h>

long long tickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
