// The scratch file of a fuzzing process: readers that take a file name get
// every input through it. Made once in $TMPDIR (else /tmp), rewritten for
// every input, removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzscratch {

inline std::string& scratchPath() {
  static std::string path;
  return path;
}

// Writes the input to the scratch file (named after tag on first use) and
// returns its path.
inline const std::string& writeInput(const char* tag, const uint8_t* data, size_t size) {
  std::string& path = scratchPath();
  if (path.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + tag + "_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    path = pattern;
    std::atexit([] { unlink(scratchPath().c_str()); });
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace fuzzscratch
