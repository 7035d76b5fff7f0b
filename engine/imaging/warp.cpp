// warpFrame on top of the loadable registration module.
#include "engine/imaging/warp.h"

#include "engine/imaging/registration_module.h"

void warpFrame(const WorkImageView& frame, const FrameTransform& t, WorkPixel* canvas,
               int canvasWidth, int canvasHeight, WarpFilter filter) {
  const RegistrationModule& module = registrationModule();
  callModule([&] { module.warp(frame, t, canvas, canvasWidth, canvasHeight, filter); });
}
