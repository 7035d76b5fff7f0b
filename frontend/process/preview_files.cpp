/*
 * Numbers preview files in a cycle with one counter for the whole program, and builds their names
 * inside a given folder.
 */
#include "frontend/process/preview_files.h"

#include <cstdio>

int PreviewCounter::advance() {
  // Counts up to 99 and then wraps: 98 gives 99, and 99 gives 0.
  value_ = value_ > 98 ? 0 : value_ + 1;
  return value_;
}

PreviewCounter& programPreviewCounter() {
  static PreviewCounter counter;
  return counter;
}

std::string previewFileName(const std::string& folder, int number) {
  char digits[8];
  // Pads to two digits, so 7 gives "07".
  std::snprintf(digits, sizeof digits, "%02d", number);
  return folder + "Orvane Pro_preview_" + digits + ".jpg";
}
