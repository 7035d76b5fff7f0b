/*
 * Keeps preview configurations as a browser-like history with a 1-based position. Adding drops
 * every entry after the position and appends a new one; previous and next move the position and
 * return the entry there. Each entry has a serial number, so the history can tell whether the
 * shown entry was the last one written to its image name.
 */
#include "frontend/model/preview_history.h"

#include <string>

#include "frontend/model/orvane_config.h"
#include "frontend/util/gui_services.h"

void PreviewHistory::add(std::shared_ptr<OrvaneConfig> entry) {
  // Example: with 5 entries at position 3, entries 5 and 4 are removed before the append.
  while (count() > position_) {
    debugLog("Removing config: " + std::to_string(count()));
    entries_.pop_back();
  }
  // A later add with the same imageName replaces the serial, so earlier entries for that name stop
  // being their picture's newest writer.
  newestWriter_[entry->imageName] = nextSerial_;
  entries_.push_back({std::move(entry), nextSerial_++});
  position_ = count();
  debugLog("Adding config: " + entries_.back().config->imageName + ", ptr=" + std::to_string(position_));
}

std::shared_ptr<const OrvaneConfig> PreviewHistory::previous() {
  // At position 0 or 1 there is no earlier entry, and the position does not move.
  if (position_ < 2) return nullptr;
  --position_;
  return entries_[position_ - 1].config;
}

std::shared_ptr<const OrvaneConfig> PreviewHistory::next() {
  // At the last entry the position stays and nullptr is returned.
  if (position_ >= count()) return nullptr;
  ++position_;
  return entries_[position_ - 1].config;
}

bool PreviewHistory::shownPictureIsOwn() const {
  if (position_ == 0) return false;
  const Entry& shown = entries_[position_ - 1];
  return newestWriter_.at(shown.config->imageName) == shown.serial;
}

void PreviewHistory::dump() const {
  std::string text = "History Pointer: " + std::to_string(position_) + "/" + std::to_string(count()) + "\r\n";
  // entry(i) is 1-based, like the position.
  for (int i = 1; i <= count(); ++i) text += std::to_string(i) + ": " + entry(i).toString() + "\r\n";
  debugLog(text);
}
