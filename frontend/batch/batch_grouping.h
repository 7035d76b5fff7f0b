// Cutting a folder of frames into brackets: the frames in the order they
// were taken, then a new batch every N frames or wherever the camera
// paused longer than a given time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "frontend/batch/capture_time.h"

struct Frame {
  std::string path;
  std::optional<CaptureTime> time;
  bool unreadable = false;  // cannot be opened, empty, or not the image its name says
};

// Whether the file at path cannot be a frame: it cannot be opened, it is
// empty, or a JPEG or TIFF name holds no such file.
bool isUnreadableFrame(const std::string& path);

struct GroupingRule {
  size_t groupSize = 0;                 // frames per batch; 0: no limit
  std::optional<double> maxGapSeconds;  // longest pause inside a batch; none: no limit
};

// Frames with a capture time first, by time and then by name; after them
// the frames without one, by name.
void orderFrames(std::vector<Frame>& frames);

// The ordered frames cut into batches: a batch ends after groupSize frames,
// and between two frames whose capture times lie more than maxGapSeconds
// apart or of which one has no capture time (its pause is unknown).
std::vector<std::vector<Frame>> cutIntoBatches(const std::vector<Frame>& ordered, const GroupingRule& rule);

// The warnings about the frames before they are cut: each unreadable
// frame, and the frames without a capture time (they go last, so they
// change the cuts of either rule).
std::vector<std::string> frameWarnings(const std::vector<Frame>& frames, const GroupingRule& rule);
