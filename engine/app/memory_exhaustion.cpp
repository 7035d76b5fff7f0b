#include "engine/app/memory_exhaustion.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>

#include "engine/base/fatal_error.h"
#include "engine/base/run_folder.h"
#include "engine/base/run_temp_files.h"

namespace {

// Memory set aside at start, given back when memory runs out so that the
// fatal line and the clean-up have some to work with.
void* gMemoryReserve = nullptr;
std::atomic<bool> gReportingMemory{false};
thread_local bool tReportingMemory = false;

// Memory that runs out anywhere (a list, a name, a helper's state) ends
// the run with the same line as a pixel buffer that cannot be had, and
// with its temporary files removed. One thread reports; any other that
// runs out meanwhile waits for the end of the process.
// The end when even reporting is out of memory: the line without any
// allocation, the files removed.
[[noreturn]] void endOutOfMemory() {
  static const char kLine[] = "\nFatal Error: Insufficient memory available to continue\n";
  if (write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0) {
    // Nothing more can be said.
  }
  deleteRegisteredTempFiles();
  closeRunFolder();
  std::_Exit(1);
}

void onMemoryExhausted() {
  if (!tReportingMemory && gReportingMemory.exchange(true)) {
    // The reporting thread may need this one (the one that prints): it
    // is given a while, then the run ends from here.
    for (int waited = 0; waited < 500; ++waited) {
      const timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    endOutOfMemory();
  }
  if (tReportingMemory) endOutOfMemory();
  tReportingMemory = true;
  std::free(gMemoryReserve);
  gMemoryReserve = nullptr;
  fatalError("Insufficient memory available to continue");
}

}  // namespace

void endRunTidilyWhenMemoryRunsOut() {
  gMemoryReserve = std::malloc(size_t{4} << 20);
  std::set_new_handler(onMemoryExhausted);
}
