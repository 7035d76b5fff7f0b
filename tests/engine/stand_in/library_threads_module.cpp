// A stand-in for the registration module whose libraries behave as
// OpenBLAS does when they load, so that tests can watch the engine cope
// with them. What it does is picked by STAND_IN_LIBRARY:
//   pool    starts a thread pool of OPENBLAS_NUM_THREADS threads (a thread
//           a core when unset) and, like OpenBLAS when pthread_create
//           fails under a process limit, raises SIGINT when it would need
//           more than the calling thread;
//   raise   raises SIGINT at load whatever the settings;
//   linger  leaves a thread running that its exit handler waits for
//           forever, as a pool thread stuck under a memory limit does.
// It registers no frame: every frame is used as shot.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>

#include "engine/imaging/registration_module.h"

namespace {

struct LingeringThread {
  std::thread thread;
  ~LingeringThread() {
    if (thread.joinable()) thread.join();  // never returns
  }
};

LingeringThread gLingering;

void behaveAsAtLoad() {
  const char* mode = std::getenv("STAND_IN_LIBRARY");
  if (mode == nullptr) return;
  if (std::strcmp(mode, "pool") == 0) {
    const char* threads = std::getenv("OPENBLAS_NUM_THREADS");
    if (threads == nullptr || std::atoi(threads) != 1) {
      std::fprintf(stderr, "stand-in blas_thread_init: pthread_create failed\n");
      std::raise(SIGINT);
    }
  } else if (std::strcmp(mode, "raise") == 0) {
    std::raise(SIGINT);
  } else if (std::strcmp(mode, "linger") == 0) {
    gLingering.thread = std::thread([] {
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    });
  }
}

// Run when the module is loaded, as a library's initialisation is.
const bool gLoaded = (behaveAsAtLoad(), true);

const RegistrationModule kModule = {
    kRegistrationModuleVersion,
    [](const WorkImageView&, const RegistrationOptions&) -> void* { return nullptr; },
    [](void*) {},
    [](const void*) { return false; },
    [](const void*, const WorkImageView&) {
      FrameTransform t;
      t.registered = false;
      return t;
    },
    [](const WorkImageView&, const FrameTransform&, WorkPixel*, int, int, WarpFilter) {},
    [](const uint8_t*, int, int, const MotionMaskCleanup&, uint16_t*) {},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const RegistrationModule*
orvaneRegistrationModule() {
  return gLoaded ? &kModule : nullptr;
}
