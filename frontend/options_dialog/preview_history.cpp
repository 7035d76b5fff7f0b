/*
 * Keeps one entry per preview with a rising serial. add drops the entries after the shown one;
 * previous and next only move the shown position. newestWriter_ records the last serial that wrote
 * each picture name, which is what shownPictureIsOwn compares against.
 */
#include "frontend/options_dialog/preview_history.h"

#include <string>

#include "frontend/config/orvane_config.h"
#include "frontend/util/gui_services.h"

void PreviewHistory::add(std::shared_ptr<OrvaneConfig> entry) {
  // Example: five entries with the second shown (2 < 5) pops three, leaving two. With no entries,
  // 0 > 0 is false and nothing is popped.
  while (count() > shownNumber()) {
    debugLog("Removing config: " + std::to_string(count()));
    entries_.pop_back();
  }
  // Overwritten even when an older entry has the same imageName, so that older entry's picture no
  // longer counts as its own.
  newestWriter_[entry->imageName] = nextSerial_;
  entries_.push_back({std::move(entry), nextSerial_++});
  shown_ = entries_.size() - 1;
  debugLog("Adding config: " + entries_.back().config->imageName + ", ptr=" + std::to_string(shownNumber()));
}

std::shared_ptr<const OrvaneConfig> PreviewHistory::previous() {
  if (!canGoBack()) return nullptr;
  return entries_[--shown_].config;
}

std::shared_ptr<const OrvaneConfig> PreviewHistory::next() {
  if (!canGoForward()) return nullptr;
  return entries_[++shown_].config;
}

bool PreviewHistory::shownPictureIsOwn() const {
  if (entries_.empty()) return false;
  const Entry& shown = entries_[shown_];
  return newestWriter_.at(shown.config->imageName) == shown.serial;
}

void PreviewHistory::dump() const {
  std::string text = "History Pointer: " + std::to_string(shownNumber()) + "/" + std::to_string(count()) + "\r\n";
  for (size_t i = 0; i < entries_.size(); ++i) text += std::to_string(i + 1) + ": " + entry(i).toString() + "\r\n";
  debugLog(text);
}
