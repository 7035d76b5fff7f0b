// The console engine: reads the command line, prepares and validates the
// run, then analyses the images and fuses them.
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ORVANE_LEAK_CHECKED 1
#else
#define ORVANE_LEAK_CHECKED 0
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/clear_cache.h"
#include "engine/app/command_line.h"
#include "engine/app/memory_exhaustion.h"
#include "engine/app/params.h"
#include "engine/app/prepare_run.h"
#include "engine/app/texts.h"
#include "engine/app/validate.h"
#include "engine/base/console.h"
#include "engine/base/diagnostics.h"
#include "engine/base/elapsed.h"
#include "engine/base/engine_error.h"
#include "engine/base/level_memory.h"
#include "engine/base/machine_lines.h"
#include "engine/base/run_folder.h"
#include "engine/base/run_temp_files.h"
#include "engine/base/temp_file_deleter.h"
#include "engine/fusion/alignment.h"
#include "engine/fusion/driver.h"
#include "engine/fusion/image_list.h"
#include "engine/fusion/weight_curve.h"
#include "engine/io/tiff_io.h"

namespace {

// A run allocates and frees the same few large buffers (canvas, levels,
// bands) over and over. Kept in the heap instead of being returned to the
// system after each use, they are reused without a fresh page fault for
// every page; only buffers of 32 MB and more are mapped and returned singly.
void keepFreedBuffersForReuse() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// The end of every run that got as far as its work: its clean-up
// (temporary files and a result in the making removed, files kept on
// purpose with -d or -f moved out of the work folder, which goes too),
// then the process ends with its status at once. Not through exit():
// library threads (a linear algebra pool started with the alignment
// module, say) would be waited for there, and one stuck under a memory
// limit would keep a finished run from ever ending; after an error, the
// code left behind gave its buffers and handles to the ending process,
// which exit()'s leak checks in sanitizer builds would count.
[[noreturn]] void endRun(int status) {
  std::fflush(nullptr);  // the console and any open log
  waitForTempFileDeletions();
  deleteRegisteredTempFiles();
  closeRunFolder();
#if ORVANE_LEAK_CHECKED
  // A completed run is still checked for leaks in sanitizer builds.
  if (status == 0) __lsan_do_leak_check();
#endif
  std::_Exit(status);
}

// An engine error ends the run: its lines, then the clean-up.
[[noreturn]] void endRunWith(const EngineError& error) {
  printEngineError(error);
  endRun(error.status());
}

// Any other error that reaches the top (one from a library or the
// standard library) ends the run the same way, as a fatal error.
[[noreturn]] void endRunWith(const std::exception& error) {
  if (const auto* engineError = dynamic_cast<const EngineError*>(&error))
    endRunWith(*engineError);
  if (dynamic_cast<const std::bad_alloc*>(&error))
    endRunWith(EngineError("Insufficient memory available to continue"));
  endRunWith(EngineError(error.what()));
}

// An error that could not travel up to main (raised where no exception
// may pass, such as memory running out inside a noexcept function) still
// ends the run the same way.
[[noreturn]] void endRunOnUncaughtError() {
  if (std::exception_ptr error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& caught) {
      endRunWith(caught);
    } catch (...) {
    }
  }
  std::abort();
}

// Libraries that the alignment module brings may start thread pools of
// their own when they load (OpenBLAS does, one thread a core); the engine
// runs its own threads and needs none of theirs. Set before they load.
void keepLibrariesSingleThreaded() { setenv("OPENBLAS_NUM_THREADS", "1", 1); }

}  // namespace

// An error raised anywhere below, on any thread, arrives here.
int main(int argc, char** argv) try {
  keepFreedBuffersForReuse();
  keepLibrariesSingleThreaded();
  endRunTidilyWhenMemoryRunsOut();
  std::set_terminate(endRunOnUncaughtError);
  // A reader that goes away makes the next console write fail, which ends
  // the run tidily; the signal would end it with its files left behind.
  std::signal(SIGPIPE, SIG_IGN);
  // A parent process must see every progress mark at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc >= 2 && std::strcmp(argv[1], kClearCacheOption) == 0)
    endRun(clearCache(std::vector<std::string>(argv + 2, argv + argc)));
  printBanner();
  long startTicks = clockTicks();
  // Warnings about unknown tags and the like would clutter the progress
  // output; libtiff's errors still print.
  silenceTiffWarnings();

  if (argc < 2) {
    printUsage();
    return 0;
  }
  parseCommandLine(argc, argv);
  setProcessTraces(gParams.diagnostics.showTimes, gParams.diagnostics.traceMemory);
  setMachineLines(gParams.machineProgress);
  ImageList images = prepareRun();
  validateParameters();
  gParams.levelMemory = &processLevelMemory();
  const FusionSettings& settings = gParams;
  const ExposureTables tables = buildExposureTables(settings.gamma, settings.curve);
  if (gParams.printCurve) printWeightCurve(tables.weight);
  printParameters(images.count());
  reportLevels(gParams.levels);
  const std::optional<Region> crop = alignImages(settings, images);
  analyzeImages(settings, tables, images, settings.levels);
  runIterations(settings, tables, images, crop ? &*crop : nullptr, &gParams.identity);
  printElapsed(argv[0], startTicks, clockTicks());
  endRun(0);
} catch (const std::exception& error) {
  endRunWith(error);
}
