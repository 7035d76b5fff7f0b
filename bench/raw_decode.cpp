// Raw decoding measurements (bench/raw_decode.sh): writes a test DNG of a
// given size, or decodes one with the engine's built-in decoder and the
// given dcraw option words, as a program of its own so that its time can
// be set beside dcraw's.
//   raw_decode write WIDTH HEIGHT OUT.dng
//   raw_decode decode FILE.dng [option words...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/base/tracked_alloc.h"
#include "engine/io/builtin_raw_decoder.h"
#include "tests/engine/dng_fixture.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 5) {
    dngfixture::DngOptions options;
    options.width = std::atoi(argv[2]);
    options.height = std::atoi(argv[3]);
    return dngfixture::writeTestDng(argv[4], options) ? 0 : 1;
  }
  if (mode == "decode" && argc >= 3) {
    try {
      DecodedRaw image = decodeBuiltinRaw(argv[2], std::vector<std::string>(argv + 3, argv + argc));
      std::printf("%d x %d, %d bytes per pixel\n", image.width, image.height, image.pixelBytes);
      trackedFree(image.pixels);
      return 0;
    } catch (const EngineError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "usage: raw_decode write W H OUT.dng | raw_decode decode FILE [words...]\n");
  return 2;
}
