// The weights and the combination mode of one fusion iteration.
#pragma once

#include "engine/fusion/combine_mode.h"

struct IterationSettings {
  float exposureWeight = 0.0f;
  float contrastWeight = 0.0f;
  float saturationWeight = 0.0f;
  int combineMode = COMBINE_AVERAGE;
};
