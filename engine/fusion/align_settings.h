// What the alignment step is asked to do: whether frames are registered
// and resampled onto the reference frame before the analysis, with which
// motion model, and whether the result is cut to the area every frame
// covers.
#pragma once

#include "common/options/option_table.h"
#include "engine/imaging/registration.h"

struct AlignSettings {
  bool enabled = engineDefault<bool>(OptionId::Align);
  MotionModel model = MotionModel::similarity;
  bool cropToCommonArea = engineDefault<bool>(OptionId::AlignCrop);
};
