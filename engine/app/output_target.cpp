#include "engine/app/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/fatal_error.h"

std::string outputFolder(const std::string& path) {
  const size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

void checkOutputFolder(const std::string& folder, const std::string& path) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0)
    fatalError("Cannot use the output folder " + folder + " of " + path + ": " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) fatalError("The output folder " + folder + " of " + path + " is not a folder");
  // The result is written beside its final name and renamed into place,
  // so the folder itself must take new files.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    fatalError("Cannot write to the output folder " + folder + " of " + path + ": " + std::strerror(errno));
}

void checkOutputTarget(const std::string& path) {
  struct stat target {};
  if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
    fatalError("The output " + path + " exists and is not a regular file");
  checkOutputFolder(outputFolder(path), path);
}
