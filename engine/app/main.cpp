// The console engine: reads the command line, prepares and validates the
// run, then analyses the images and fuses them.
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "engine/app/command_line.h"
#include "engine/app/memory_exhaustion.h"
#include "engine/app/params.h"
#include "engine/app/prepare_run.h"
#include "engine/app/texts.h"
#include "engine/app/validate.h"
#include "engine/base/diagnostics.h"
#include "engine/base/elapsed.h"
#include "engine/base/engine_error.h"
#include "engine/base/level_memory.h"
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

// An engine error ends the run: its lines, the run's clean-up (temporary
// files and a result in the making removed, files kept on purpose with -d
// or -f moved out of the work folder, which goes too), then the process
// ends with its status. The code the error left behind gave its buffers
// and handles to the ending process, so the process ends at once instead
// of through exit(), whose leak checks in sanitizer builds would count
// them.
[[noreturn]] void endRunWith(const EngineError& error) {
  printEngineError(error);
  std::fflush(nullptr);  // the console and any open log
  waitForTempFileDeletions();
  deleteRegisteredTempFiles();
  closeRunFolder();
  std::_Exit(error.status());
}

// An engine error that could not travel up to main (raised where no
// exception may pass, such as memory running out inside a noexcept
// function) still ends the run the same way.
[[noreturn]] void endRunOnUncaughtError() {
  if (std::exception_ptr error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const EngineError& engineError) {
      endRunWith(engineError);
    } catch (...) {
    }
  }
  std::abort();
}

}  // namespace

// An engine error raised anywhere below, on any thread, arrives here.
int main(int argc, char** argv) try {
  keepFreedBuffersForReuse();
  endRunTidilyWhenMemoryRunsOut();
  std::set_terminate(endRunOnUncaughtError);
  // A reader that goes away makes the next console write fail, which ends
  // the run tidily; the signal would end it with its files left behind.
  std::signal(SIGPIPE, SIG_IGN);
  // A parent process must see every progress mark at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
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
  ImageList images = prepareRun();
  validateParameters();
  gParams.levelMemory = &processLevelMemory();
  const FusionSettings& settings = gParams;
  const ExposureTables tables = buildExposureTables(settings.gamma, settings.curve);
  if (gParams.printCurve) printWeightCurve(tables.weight);
  printParameters(images.count());
  const std::optional<Region> crop = alignImages(settings, images);
  analyzeImages(settings, tables, images, settings.levels);
  runIterations(settings, tables, images, crop ? &*crop : nullptr, &gParams.identity);
  printElapsed(argv[0], startTicks, clockTicks());
  return 0;
} catch (const EngineError& error) {
  endRunWith(error);
}
