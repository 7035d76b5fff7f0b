/*
 * Builds the terminal progress text from counts and times. The estimate is the mean time per
 * finished batch times the batches left, and the bar gets whatever width the texts leave.
 */
#include "frontend/batch/progress_line.h"

#include <cstdio>

std::string formatDuration(long long milliseconds) {
  // Negative values show as 0:00, and minutes do not wrap below one hour: 3599999 ms gives "59:59"
  // and 3600000 ms gives "1:00:00".
  long long s = milliseconds < 0 ? 0 : milliseconds / 1000;
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

long long remainingEstimateMs(size_t done, size_t total, long long elapsedMs) {
  if (done == 0) return -1;
  if (done >= total) return 0;
  // Example: 3 of 10 batches done in 42000 ms gives 14000 ms each times 7 left, which is 98000 ms,
  // shown as "~1:38".
  return static_cast<long long>(static_cast<double>(elapsedMs) / static_cast<double>(done) *
                                static_cast<double>(total - done));
}

std::string progressLine(size_t done, size_t total, size_t running, long long elapsedMs, size_t width) {
  std::string counts = "  " + std::to_string(done) + "/" + std::to_string(total) + " batches";
  if (running > 0) counts += "  " + std::to_string(running) + " running";
  counts += "  elapsed " + formatDuration(elapsedMs);
  long long left = remainingEstimateMs(done, total, elapsedMs);
  counts += left < 0 ? "  left --:--" : "  left ~" + formatDuration(left);
  // The bar takes what the texts leave, between 10 and 40 characters.
  size_t room = width > counts.size() + 2 ? width - counts.size() - 2 : 0;
  // Too narrow for a bar: the line shows only the texts, with their two leading spaces dropped,
  // cut to width.
  if (room < 10) return counts.substr(2, width);
  size_t barWidth = room > 40 ? 40 : room;
  // Example: a 40-character bar with 3 of 10 done has 12 '#'. A total of 0 draws a full bar.
  size_t filled = total == 0 ? barWidth : barWidth * done / total;
  return "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]" + counts;
}
