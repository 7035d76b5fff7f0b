// libFuzzer target: the engine's reader of a frame's metadata (EXIF, XMP,
// IPTC through the metadata library, the ICC profile through libtiff and
// libjpeg, the profile check of Little CMS) on arbitrary file contents,
// and the writer that copies what was read into a result.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/engine_error.h"
#include "engine/io/frame_metadata.h"
#include "engine/io/icc_profile.h"
#include "engine/io/result_metadata.h"

namespace {

// Scratch files per fuzzing process, rewritten for every input.
std::string scratchFile(const char* suffix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/metadata_reader_fuzz_XXXXXX" + suffix;
  const int fd = mkstemps(pattern.data(), static_cast<int>(std::string(suffix).size()));
  if (fd < 0) std::abort();
  close(fd);
  return pattern;
}

const std::string& framePath() {
  static const std::string path = scratchFile(".jpg");
  return path;
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool cleanUp = [] {
    std::atexit([] { unlink(framePath().c_str()); });
    return true;
  }();
  (void)cleanUp;
  const std::string& path = framePath();
  writeBytes(path, data, size);

  const FrameMetadata metadata = readFrameMetadata(path);
  if (metadata.orientation < 1 || metadata.orientation > 8) std::abort();
  try {
    // The engine asks for profiles of files it has already recognised;
    // a file too short for a signature ends a run (an EngineError).
    const IccProfile profile = readIccProfile(path);
    isUsableRgbProfile(profile);
  } catch (const EngineError&) {
  }

  // What was read, written back into the same bytes as a "result": may
  // fail with a message, never crash.
  ResultIdentity identity;
  identity.metadata = metadata.blocks;
  identity.orientation = metadata.orientation;
  identity.record.software = "Orvane fuzz";
  identity.record.sourceNames = {"a.jpg"};
  writeResultIdentity(path, identity);
  return 0;
}
