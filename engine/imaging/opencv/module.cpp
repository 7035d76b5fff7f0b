// The entry of the loadable registration module: its function table.
// OpenCV's failures leave the module as standard exceptions: running out
// of memory as std::bad_alloc, anything else as std::runtime_error.
#include <new>
#include <stdexcept>
#include <string>

#include "engine/imaging/opencv/opencv_registration.h"
#include "engine/imaging/registration_module.h"

namespace {

// Runs call and hands back its result as is, so void calls pass through too. A cv::Exception
// becomes std::bad_alloc when isOutOfMemory recognises it, else std::runtime_error carrying
// OpenCV's message after "Alignment failed: ". Exceptions of other types are not caught here.
template <typename Call>
auto withStandardErrors(Call&& call) {
  try {
    return call();
  } catch (const cv::Exception& error) {
    if (isOutOfMemory(error)) throw std::bad_alloc();
    throw std::runtime_error("Alignment failed: " + error.err);
  }
}

// Entries are captureless lambdas listed in the field order of RegistrationModule. The prepared
// reference travels as void* and each entry casts it back to PreparedReference.
const RegistrationModule kModule = {
    kRegistrationModuleVersion,
    [](const WorkImageView& reference, const RegistrationOptions& options) -> void* {
      // The returned pointer is owned by the caller until it is passed to the release entry below,
      // which deletes it.
      return withStandardErrors([&] { return prepareReference(reference, options); });
    },
    [](void* reference) { releaseReference(static_cast<PreparedReference*>(reference)); },
    [](const void* reference) {
      return referenceUsable(*static_cast<const PreparedReference*>(reference));
    },
    [](const void* reference, const WorkImageView& frame) {
      return withStandardErrors([&] {
        return registerToReference(*static_cast<const PreparedReference*>(reference), frame);
      });
    },
    [](const WorkImageView& frame, const FrameTransform& t, WorkPixel* canvas, int canvasWidth,
       int canvasHeight, WarpFilter filter) {
      withStandardErrors(
          [&] { warpWithOpenCV(frame, t, canvas, canvasWidth, canvasHeight, filter); });
    },
    [](const uint8_t* raw, int width, int height, const MotionMaskCleanup& cleanup, uint16_t* soft) {
      withStandardErrors([&] { cleanMotionMaskWithOpenCV(raw, width, height, cleanup, soft); });
    },
};

}  // namespace

// C linkage and default visibility let the loader find the table by its plain name. The table is a
// static object, so the pointer stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const RegistrationModule*
orvaneRegistrationModule() {
  return &kModule;
}
