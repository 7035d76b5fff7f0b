/*
 * Provides a standard-error fallback for message boxes and a millisecond tick count from the
 * monotonic clock.
 */
#include "frontend/process/ui_hooks.h"

#include <time.h>

#include <cstdio>

void cStderrMessageBox::showMessage(const std::string& text, const std::string& title,
                                    MessageIcon /*icon*/) {
  // The icon is ignored; without a title only the text is written.
  if (title.empty())
    std::fprintf(stderr, "%s\n", text.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

long long tickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Nanoseconds are truncated to whole milliseconds; CLOCK_MONOTONIC is not moved by changes to
  // the system clock.
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
