/*
 * Tracks the decode state of each listed path and decides which paths to decode next. setPaths
 * replaces the list and keeps the states of paths that stay. setVisibleRows records the rows on
 * screen. nextToLoad hands out Waiting paths up to the limit, visible rows first, and marks them
 * Loading. loaded records the outcome. loading_ holds every path handed out and not yet reported,
 * even one removed from the list since, so it counts against the limit until loaded() frees its
 * slot.
 */
#include "frontend/main_window/thumbnail_queue.h"

#include <algorithm>


// A limit of 0 becomes 1, so nextToLoad can always start something.
ThumbnailQueue::ThumbnailQueue(size_t maxLoading) : maxLoading_(std::max<size_t>(1, maxLoading)) {}

std::vector<std::string> ThumbnailQueue::setPaths(const std::vector<std::string>& paths) {
  std::map<std::string, ThumbnailState> next;
  for (const std::string& p : paths) {
    auto old = states_.find(p);
    // A path that stays keeps its state, so a Ready or Failed thumbnail is not decoded again.
    if (old != states_.end()) next.emplace(p, old->second);
    else if (loading_.count(p) != 0) next.emplace(p, ThumbnailState::Loading);  // removed and added back
    else next.emplace(p, ThumbnailState::Waiting);
  }
  std::vector<std::string> forgotten;
  for (const auto& [p, state] : states_)
    if (next.count(p) == 0) forgotten.push_back(p);
  states_ = std::move(next);
  // A path listed twice shares one state entry, so nextToLoad hands it out only once.
  order_ = paths;
  return forgotten;
}

void ThumbnailQueue::setVisibleRows(size_t first, size_t last) {
  visibleFirst_ = std::min(first, last);
  visibleLast_ = std::max(first, last);
  anyVisible_ = true;
}

std::vector<std::string> ThumbnailQueue::nextToLoad() {
  std::vector<std::string> start;
  // Starts the path at position only while a slot is free and the path is still Waiting; positions
  // past the end are ignored.
  auto take = [&](size_t position) {
    if (loading_.size() >= maxLoading_ || position >= order_.size()) return;
    const std::string& p = order_[position];
    ThumbnailState& s = states_[p];
    if (s != ThumbnailState::Waiting) return;
    s = ThumbnailState::Loading;
    loading_.insert(p);
    start.push_back(p);
  };
  if (anyVisible_)
    for (size_t i = visibleFirst_; i <= visibleLast_ && i < order_.size(); ++i) take(i);
  // Fills the remaining slots in list order; visible paths taken above are no longer Waiting, so
  // none is handed out twice. With limit 2 and visible rows 5..9 all Waiting, rows 5 and 6 start
  // and this pass takes nothing.
  for (size_t i = 0; i < order_.size(); ++i) take(i);
  return start;
}

void ThumbnailQueue::loaded(const std::string& path, bool ok) {
  loading_.erase(path);
  auto it = states_.find(path);
  // Only a Loading entry takes the result, so a path no longer listed just frees its slot.
  if (it != states_.end() && it->second == ThumbnailState::Loading)
    it->second = ok ? ThumbnailState::Ready : ThumbnailState::Failed;
}

std::optional<ThumbnailState> ThumbnailQueue::state(const std::string& path) const {
  auto it = states_.find(path);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

bool ThumbnailQueue::idle() const {
  if (!loading_.empty()) return false;
  return std::none_of(states_.begin(), states_.end(),
                      [](const auto& entry) { return entry.second == ThumbnailState::Waiting; });
}
