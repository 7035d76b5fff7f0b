/*
 * Orders frames by capture time, cuts them into batches by count or by pause, checks that each
 * file looks like an image, and words the warnings about frames the cuts cannot place well.
 * orderFrames must run before cutIntoBatches, because the pause test compares each frame only with
 * the one just before it.
 */
#include "frontend/batch/batch_grouping.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "frontend/batch/image_scan.h"

void orderFrames(std::vector<Frame>& frames) {
  std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) {
    // Timed frames sort before untimed ones. Two timed frames compare by seconds; equal seconds,
    // or two untimed frames, fall back to the path.
    if (a.time.has_value() != b.time.has_value()) return a.time.has_value();
    if (a.time && a.time->seconds != b.time->seconds) return a.time->seconds < b.time->seconds;
    return a.path < b.path;
  });
}

std::vector<std::vector<Frame>> cutIntoBatches(const std::vector<Frame>& ordered, const GroupingRule& rule) {
  std::vector<std::vector<Frame>> batches;
  for (const Frame& frame : ordered) {
    bool cut = batches.empty();
    // Both rules can cut at once. With groupSize 3 and maxGapSeconds 2, times 0, 1, 5, 6, 7, 8
    // give [0,1], then [5,6,7] (the pause of 4 before 5 cuts), then [8] (the batch is full).
    if (!cut && rule.groupSize > 0 && batches.back().size() >= rule.groupSize) cut = true;
    if (!cut && rule.maxGapSeconds) {
      const Frame& previous = batches.back().back();
      // A missing time on either side counts as too long a pause, so under a gap rule each untimed
      // frame stands alone.
      cut = !previous.time || !frame.time ||
            static_cast<double>(frame.time->seconds - previous.time->seconds) > *rule.maxGapSeconds;
    }
    if (cut) batches.emplace_back();
    batches.back().push_back(frame);
  }
  return batches;
}

bool isUnreadableFrame(const std::string& path) {
  // Only the first four bytes are read. A failed open or a zero-length read counts as unreadable.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  unsigned char head[4] = {};
  const ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  if (got <= 0) return true;
  // Only JPEG and TIFF names get a signature check against the bytes compared below. Any other
  // kind passes once one byte was read.
  switch (imageKindOfName(path)) {
    case ImageKind::Jpeg:
      return got < 3 || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF;
    case ImageKind::Tiff:
      return got < 4 || !((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                          (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42));
    default:
      return false;
  }
}

std::vector<std::string> frameWarnings(const std::vector<Frame>& frames, const GroupingRule& rule) {
  std::vector<std::string> warnings;
  size_t untimed = 0;
  for (const Frame& f : frames) {
    if (f.unreadable) warnings.push_back("cannot read " + f.path + " as an image: its batch will fail");
    if (!f.time) ++untimed;
  }
  if (untimed == 0) return warnings;
  const std::string count = std::to_string(untimed) + " of " + std::to_string(frames.size()) +
                            " files have no capture time";
  // A gap rule takes the wording over a group size. With neither rule, untimed frames get no
  // warning.
  if (rule.maxGapSeconds)
    warnings.push_back(count + "; each is cut off from its neighbours");
  else if (rule.groupSize > 0)
    warnings.push_back(count + "; they come after the others, by name, so the batches of --group-size " +
                       std::to_string(rule.groupSize) + " may not hold whole brackets");
  return warnings;
}
