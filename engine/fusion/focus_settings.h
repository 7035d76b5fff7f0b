// What a focus stack is asked to do: whether the focus blend keeps the
// sharpest frame's detail through a decision map (instead of weighing
// every level by its own contrast), and where the map of the frames the
// detail came from goes.
#pragma once

#include <string>

#include "common/options/option_table.h"

struct FocusStackSettings {
  bool enabled = engineDefault<bool>(OptionId::FocusStack);
  std::string depthMapPath;  // empty: no depth map file
};
