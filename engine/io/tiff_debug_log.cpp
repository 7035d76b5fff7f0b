// Optional log of TIFF operations, enabled by naming a file in TIFFCUT.
#include <sys/time.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/console.h"
#include "engine/io/tiff_io.h"

namespace {

// The log file named by TIFFCUT, empty until it has been found set. The
// environment is the process's, so the name is process state: the first
// one seen is kept for the rest of the run.
std::string& logPath() {
  static std::string path;
  return path;
}

}  // namespace

bool tiffDebugLogEnabled() {
  const char* name = std::getenv("TIFFCUT");
  return name != nullptr && *name != '\0';
}

void tiffDebugLog(const char* format, ...) {
  std::string& path = logPath();
  if (path.empty()) {
    if (!tiffDebugLogEnabled()) return;  // looked up again next time
    path = std::getenv("TIFFCUT");
  }

  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::vector<char> line(static_cast<size_t>(length > 0 ? length : 0) + 1);
  std::vsnprintf(line.data(), line.size(), format, again);
  va_end(again);

  FILE* log = std::fopen(path.c_str(), "a");
  if (log == nullptr) {
    consolePrintf("Cannot open debug output file: %s", path.c_str());
    return;
  }
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  std::fprintf(log, "-- %02d:%02d:%02d.%03d --> ", local.tm_hour, local.tm_min, local.tm_sec,
               static_cast<int>(now.tv_usec / 1000));
  std::fprintf(log, "%s\n", line.data());
  std::fclose(log);
}
