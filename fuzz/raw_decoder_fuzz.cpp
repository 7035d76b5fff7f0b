// libFuzzer target: the engine's built-in raw decoder (size probe,
// shooting data, decoding) on arbitrary file contents. A file it cannot
// read must end in the engine's error, never in a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/engine_error.h"
#include "engine/base/tracked_alloc.h"
#include "engine/io/builtin_raw_decoder.h"
#include "fuzz/scratch_file.h"

namespace {

// Images larger than this are probed but not decoded: decoding them is the
// same code, only slower than a fuzzing round should take.
constexpr long long kMaxDecodedPixels = 4LL * 1000 * 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzzscratch::writeInput("raw_decoder_fuzz", data, size);

  RawShotInfo info;
  std::string reason;
  if (readBuiltinRawInfo(path, info, reason)) formatRawInfo(path, info);
  int width = 0;
  int height = 0;
  if (probeBuiltinRaw(path, width, height) != 0) return 0;
  if (static_cast<long long>(width) * height > kMaxDecodedPixels) return 0;
  try {
    DecodedRaw image = decodeBuiltinRaw(path, {"-T", "-H", "2", "-q", "0", "-w", "-h", "-b", "1.00"});
    trackedFree(image.pixels);
  } catch (const EngineError&) {
    // The engine's way of refusing a file.
  }
  return 0;
}
