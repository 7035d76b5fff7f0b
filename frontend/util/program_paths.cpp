/*
 * Finds the running program's folder through the /proc/self/exe link, unless an override was set
 * first, and builds the engine and raw converter paths from it. findInPath walks the
 * colon-separated $PATH entries and takes the first regular file this process may execute.
 */
#include "frontend/util/program_paths.h"

#include <unistd.h>
#include <sys/stat.h>

#include <cstdlib>

#include "frontend/util/file_checker.h"

namespace {

std::string& folderOverride() {
  static std::string folder;
  return folder;
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string getProgramFolder() {
  if (!folderOverride().empty()) return folderOverride();
  std::string exe(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  // A link that fills the whole 4096-byte buffer may have been cut off, so it is treated as a
  // failure and "." is returned.
  if (n <= 0 || static_cast<size_t>(n) >= exe.size()) return ".";
  exe.resize(static_cast<size_t>(n));
  std::string folder = FileChecker::pathName(exe);
  // When pathName gives empty text, "/" is returned instead.
  return folder.empty() ? "/" : folder;
}

void setProgramFolderOverride(const std::string& folder) {
  // A one-character folder such as "/" is kept, so it does not lose its only slash.
  folderOverride() = folder.size() > 1 ? removeTrailingSlash(folder) : folder;
}

std::string findInPath(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The <= lets a trailing ':' still yield a final empty entry: "/bin:" tries /bin and then the
  // current folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    // An empty PATH entry stands for the current folder.
    std::string candidate = joinPath(dir.empty() ? "." : dir, name);
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

std::string getOrvaneLocation() { return joinPath(getProgramFolder(), "orvane"); }

std::string getDcrawLocation() {
  std::string beside = joinPath(getProgramFolder(), "dcraw");
  return FileChecker::fileExists(beside) ? beside : std::string();
}
