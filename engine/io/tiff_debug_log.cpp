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
std::string gLogPath;  // empty until TIFFCUT has been found set
}

bool tiffDebugLogEnabled() {
  const char* name = std::getenv("TIFFCUT");
  return name != nullptr && *name != '\0';
}

void tiffDebugLog(const char* format, ...) {
  if (gLogPath.empty()) {
    if (!tiffDebugLogEnabled()) return;  // looked up again next time
    gLogPath = std::getenv("TIFFCUT");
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

  FILE* log = std::fopen(gLogPath.c_str(), "a");
  if (log == nullptr) {
    consolePrintf("Cannot open debug output file: %s", gLogPath.c_str());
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
