// What ghost removal is asked to do: how sensitive the motion detection is
// (off by default), which frame moving content is taken from, and where
// the map of the moving areas goes.
#pragma once

#include <string>

#include "common/options/option_table.h"

enum DeghostLevel : int {
  DEGHOST_INVALID = -1,  // an unknown level was asked for (validation repairs it)
  DEGHOST_OFF = 0,
  DEGHOST_LOW = 1,
  DEGHOST_MEDIUM = 2,
  DEGHOST_HIGH = 3,
};

struct DeghostSettings {
  int level = engineDefault<int>(OptionId::Deghost);
  // 1-based input position; 0: the best-exposed frame.
  int reference = engineDefault<int>(OptionId::DeghostReference);
  std::string maskPath;   // empty: no mask file

  bool enabled() const { return level > DEGHOST_OFF; }
};

// "low", "medium" or "high" as a level; DEGHOST_INVALID for any other text.
inline int deghostLevelNamed(const std::string& name) {
  for (std::size_t i = 0; i < kDeghostLevelNames.size(); ++i)
    if (name == kDeghostLevelNames[i]) return DEGHOST_LOW + static_cast<int>(i);
  return DEGHOST_INVALID;
}
