// The preview history of the options dialog: one clone of the configuration
// per successful preview (its imageName is the preview's picture), oldest
// first, and which entry is shown. A preview made while an earlier entry
// is shown drops the entries after it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class OrvaneConfig;

class PreviewHistory {
 public:
  // Drops the entries after the position, appends entry and shows it.
  void add(std::shared_ptr<OrvaneConfig> entry);

  // Steps back or forward; returns the entry now shown, or nullptr when
  // there is no entry in that direction (the position stays).
  std::shared_ptr<const OrvaneConfig> previous();
  std::shared_ptr<const OrvaneConfig> next();

  // "<" is enabled when there is an earlier entry; ">" when there is a later one.
  bool canGoBack() const { return shown_ > 0; }
  bool canGoForward() const { return shown_ + 1 < entries_.size(); }

  // The entry shown as texts count it: 1 for the oldest, 0 while empty.
  int shownNumber() const { return entries_.empty() ? 0 : static_cast<int>(shown_) + 1; }
  int count() const { return static_cast<int>(entries_.size()); }
  const OrvaneConfig& entry(size_t position) const { return *entries_.at(position).config; }

  // Whether the picture of the entry shown is still its own: false once a
  // later preview (kept or dropped) wrote a file of the same name.
  bool shownPictureIsOwn() const;

  // Writes the position and every entry's settings to the debug log.
  void dump() const;

 private:
  struct Entry {
    std::shared_ptr<OrvaneConfig> config;
    long serial;  // order of the previews
  };
  std::vector<Entry> entries_;
  size_t shown_ = 0;  // position of the entry shown, from 0; 0 while empty
  long nextSerial_ = 1;
  std::map<std::string, long> newestWriter_;  // picture file -> serial of the preview that wrote it last
};
