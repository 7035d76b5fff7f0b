// Registration, warping and motion mask cleaning live in a module of their own that the engine
// loads the first time a run aligns frames: OpenCV and the dozens of
// libraries it brings would otherwise be loaded and initialised at the
// start of every run, aligned or not (about 20 ms, a fifth of a small
// fusion). The engine reaches the module through this table only.
#pragma once

#include <new>
#include <string>

#include "engine/imaging/motion_mask.h"
#include "engine/base/fatal_error.h"
#include "engine/imaging/registration.h"
#include "engine/imaging/warp.h"

// Raised when the layout of this table changes.
constexpr int kRegistrationModuleVersion = 2;

struct RegistrationModule {
  int version;
  void* (*prepare)(const WorkImageView& reference, const RegistrationOptions& options);
  void (*release)(void* reference);
  bool (*usable)(const void* reference);
  FrameTransform (*registerFrame)(const void* reference, const WorkImageView& frame);
  void (*warp)(const WorkImageView& frame, const FrameTransform& t, WorkPixel* canvas,
               int canvasWidth, int canvasHeight, WarpFilter filter);
  void (*cleanMotionMask)(const uint8_t* raw, int width, int height,
                          const MotionMaskCleanup& cleanup, uint16_t* soft);
};

// The module's file name and the function that hands out its table.
constexpr const char* kRegistrationModuleFile = "liborvane-registration.so";
constexpr const char* kRegistrationModuleEntry = "orvaneRegistrationModule";

// The loaded module: found beside the running program or in the installed
// library folder, nowhere else. A file that is writable by others or owned
// by another user than root or the one running the program is refused.
// Loaded once; an EngineError names the places tried when it is missing,
// refused or of another version.
const RegistrationModule& registrationModule();

// Calls into the module: memory that runs out in there (the module hands
// it on as std::bad_alloc) ends the run as it does anywhere in the engine.
template <typename Call>
auto callModule(Call&& call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    fatalError("Insufficient memory available to continue");
  }
}
