/*
 * Gives each preview picture a numbered file name from one counter shared by the whole program. It
 * also keeps the set of paths written, so removePreviewFiles can delete them together and forget
 * them.
 */
#include "frontend/options_dialog/preview_files.h"

#include <cstdio>
#include <set>

int PreviewCounter::advance() {
  // From 99 the next value is 0, not 100, so "%02d" always gives two digits: 98, 99, 00, 01.
  value_ = value_ > 98 ? 0 : value_ + 1;
  return value_;
}

PreviewCounter& programPreviewCounter() {
  static PreviewCounter counter;
  return counter;
}

std::string previewFileName(const std::string& folder, int number) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", number);
  return folder + "Orvane Pro_preview_" + digits + ".jpg";
}

namespace {

std::set<std::string>& writtenPreviews() {
  static std::set<std::string> paths;
  return paths;
}

}  // namespace

void rememberPreviewFile(const std::string& path) { writtenPreviews().insert(path); }

int removePreviewFiles() {
  int removed = 0;
  // Only paths that std::remove deletes are counted; the set is emptied either way.
  for (const std::string& path : writtenPreviews()) removed += std::remove(path.c_str()) == 0 ? 1 : 0;
  writtenPreviews().clear();
  return removed;
}
