#include "engine/base/result_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/fatal_error.h"
#include "engine/base/path_utils.h"
#include "engine/base/run_temp_files.h"

namespace {

// Long enough to recognise the result, short enough that the hidden name
// with its suffix stays within a file name's 255 bytes.
constexpr size_t kShownBaseBytes = 200;

}  // namespace

std::string resultTarget(const std::string& name) {
  struct stat info {};
  if (lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return name;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

std::string beginResultFile(const std::string& finalName) {
  const size_t cut = finalName.rfind('/');
  const std::string folder = cut == std::string::npos ? "" : finalName.substr(0, cut + 1);
  const std::string base = baseName(finalName).substr(0, kShownBaseBytes);
  const std::string staging =
      folder + "." + base + ".orvane-" + std::to_string(getpid()) + ".part";
  registerTempFile(staging);
  return staging;
}

void finishResultFile(const std::string& staging, const std::string& finalName) {
  if (std::rename(staging.c_str(), finalName.c_str()) != 0) {
    const int reason = errno;
    deleteTempFile(staging);
    fatalError("Cannot put the result in place as " + finalName + ": " + std::strerror(reason));
  }
  releaseTempFile(staging);
}
