// What ghost removal is asked to do: how sensitive the motion detection is
// (off by default), which frame moving content is taken from, and where
// the map of the moving areas goes.
#pragma once

#include <string>

enum DeghostLevel : int {
  DEGHOST_INVALID = -1,  // an unknown level was asked for (validation repairs it)
  DEGHOST_OFF = 0,
  DEGHOST_LOW = 1,
  DEGHOST_MEDIUM = 2,
  DEGHOST_HIGH = 3,
};

struct DeghostSettings {
  int level = DEGHOST_OFF;
  int reference = 0;      // 1-based input position; 0: the best-exposed frame
  std::string maskPath;   // empty: no mask file

  bool enabled() const { return level > DEGHOST_OFF; }
};

// "low", "medium" or "high" as a level; DEGHOST_INVALID for any other text.
inline int deghostLevelNamed(const std::string& name) {
  if (name == "low") return DEGHOST_LOW;
  if (name == "medium") return DEGHOST_MEDIUM;
  if (name == "high") return DEGHOST_HIGH;
  return DEGHOST_INVALID;
}
