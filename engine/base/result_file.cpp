#include "engine/base/result_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/fatal_error.h"
#include "engine/base/owner_lock.h"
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
  // Locked while the run lives, so that a later run knows a leftover.
  TempFileCreation creation(staging);
  const bool made = createPartFile(staging);
  const int reason = errno;
  creation.done();
  if (!made) fatalError("Cannot create the result file " + staging + ": " + std::strerror(reason));
  return staging;
}

bool isStagingName(const std::string& name) {
  // "." <base> ".orvane-" <digits> ".part" (or ".part.new" while made)
  if (name.size() < 2 || name[0] != '.' || !isPartName(name)) return false;
  const size_t tag = name.rfind(".orvane-");
  if (tag == std::string::npos || tag == 0) return false;
  size_t k = tag + 8;
  const size_t digits = k;
  while (k < name.size() && name[k] >= '0' && name[k] <= '9') ++k;
  return k > digits && name.compare(k, 5, ".part") == 0;
}

void removeLeftoverResultFiles(const std::string& folder) { removeLeftoversIn(folder, isStagingName); }

void finishResultFile(const std::string& staging, const std::string& finalName) {
  // A replaced file's permissions stay with the name.
  struct stat old {};
  if (stat(finalName.c_str(), &old) == 0 && S_ISREG(old.st_mode)) chmod(staging.c_str(), old.st_mode & 0777);
  if (std::rename(staging.c_str(), finalName.c_str()) != 0) {
    const int reason = errno;
    deleteTempFile(staging);
    releasePartFile(staging);
    fatalError("Cannot put the result in place as " + finalName + ": " + std::strerror(reason));
  }
  releaseTempFile(staging);
  releasePartFile(staging);
}
