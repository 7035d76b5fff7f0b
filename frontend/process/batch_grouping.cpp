/*
 * Puts frames in capture-time order and cuts the ordered list into batches. cutIntoBatches
 * compares each frame only with the last frame of the current batch, so it expects the order that
 * orderFrames gives.
 */
#include "frontend/process/batch_grouping.h"

#include <algorithm>

void orderFrames(std::vector<Frame>& frames) {
  // Frames with a capture time come before frames without one. Equal seconds, and frames without a
  // time, fall back to path order, and stable_sort keeps equal paths in their input order.
  std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) {
    if (a.time.has_value() != b.time.has_value()) return a.time.has_value();
    if (a.time && a.time->seconds != b.time->seconds) return a.time->seconds < b.time->seconds;
    return a.path < b.path;
  });
}

std::vector<std::vector<Frame>> cutIntoBatches(const std::vector<Frame>& ordered, const GroupingRule& rule) {
  std::vector<std::vector<Frame>> batches;
  for (const Frame& frame : ordered) {
    bool cut = batches.empty();
    // A groupSize of 0 sets no size limit; with groupSize 3, five frames give batches of 3 and 2.
    if (!cut && rule.groupSize > 0 && batches.back().size() >= rule.groupSize) cut = true;
    if (!cut && rule.maxGapSeconds) {
      const Frame& previous = batches.back().back();
      // When a gap limit is set, a missing time on either frame always cuts; with maxGapSeconds 2,
      // times 10, 11 and 14 give [10, 11] and [14].
      cut = !previous.time || !frame.time ||
            static_cast<double>(frame.time->seconds - previous.time->seconds) > *rule.maxGapSeconds;
    }
    if (cut) batches.emplace_back();
    batches.back().push_back(frame);
  }
  return batches;
}
