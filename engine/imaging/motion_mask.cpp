// cleanMotionMask on top of the loadable OpenCV module.
#include "engine/imaging/motion_mask.h"

#include "engine/imaging/registration_module.h"

void cleanMotionMask(const uint8_t* raw, int width, int height, const MotionMaskCleanup& cleanup,
                     uint16_t* soft) {
  registrationModule().cleanMotionMask(raw, width, height, cleanup, soft);
}
