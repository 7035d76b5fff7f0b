// The console engine: reads the command line, prepares and validates the
// run, then analyses the images and fuses them.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>

#include "engine/cli/command_line.h"
#include "engine/cli/params.h"
#include "engine/cli/prepare_run.h"
#include "engine/cli/texts.h"
#include "engine/cli/validate.h"
#include "engine/fusion/driver.h"
#include "engine/fusion/image_list.h"
#include "engine/fusion/weight_curve.h"
#include "engine/image/image_utils.h"

namespace {

// libtiff warnings (unknown tags and the like) would only clutter the
// progress output; errors still go through libtiff's own handler.
void ignoreTiffWarning(const char*, const char*, va_list) {}

}  // namespace

int main(int argc, char** argv) {
  // A parent process must see every progress mark at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  printBanner();
  long startTicks = clockTicks();
  TIFFSetWarningHandler(ignoreTiffWarning);

  if (argc < 2) {
    printUsage();
    return 0;
  }
  parseCommandLine(argc, argv);
  prepareRun();
  validateParameters();
  buildExposureTables();
  if (gParams.printCurve) printWeightCurve();
  printParameters(gImageList.count());
  analyzeImages();
  runIterations();
  printElapsed(argv[0], startTicks, clockTicks());
  return 0;
}
