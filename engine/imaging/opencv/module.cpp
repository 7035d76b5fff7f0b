// The entry of the loadable registration module: its function table.
#include "engine/imaging/opencv/opencv_registration.h"
#include "engine/imaging/registration_module.h"

namespace {

const RegistrationModule kModule = {
    kRegistrationModuleVersion,
    [](const WorkImageView& reference, const RegistrationOptions& options) -> void* {
      return prepareReference(reference, options);
    },
    [](void* reference) { releaseReference(static_cast<PreparedReference*>(reference)); },
    [](const void* reference) {
      return referenceUsable(*static_cast<const PreparedReference*>(reference));
    },
    [](const void* reference, const WorkImageView& frame) {
      return registerToReference(*static_cast<const PreparedReference*>(reference), frame);
    },
    warpWithOpenCV,
    cleanMotionMaskWithOpenCV,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const RegistrationModule*
orvaneRegistrationModule() {
  return &kModule;
}
