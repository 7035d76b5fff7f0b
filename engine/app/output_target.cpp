#include "engine/app/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/fatal_error.h"
#include "engine/base/result_file.h"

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

namespace {

// No one may write to it, or we may not (another user's file, a
// read-only file system): the user protected it, and renaming a new file
// over it would defeat that.
bool isReadOnly(const std::string& file, const struct stat& info) {
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(file.c_str(), W_OK) != 0;
}

// In a folder with the sticky bit (/tmp) only the owner of a file, or of
// the folder, may replace it: the rename at the end would fail.
bool isKeptByTheStickyBit(const std::string& folder, const struct stat& info) {
  struct stat folderInfo {};
  const uid_t self = geteuid();
  return stat(folder.c_str(), &folderInfo) == 0 && (folderInfo.st_mode & S_ISVTX) != 0 && self != 0 &&
         info.st_uid != self && folderInfo.st_uid != self;
}

}  // namespace

void checkOutputTarget(const std::string& path) {
  const std::string target = resultTarget(path);
  const std::string folder = outputFolder(target);
  struct stat info {};
  if (stat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) fatalError("The output " + path + " exists and is not a regular file");
    if (isKeptByTheStickyBit(folder, info))
      fatalError("Cannot replace " + path + ": it belongs to another user in a folder where only the owner may replace it");
    if (isReadOnly(target, info)) fatalError("Cannot overwrite read-only file " + path);
  }
  checkOutputFolder(folder, path);
}
