#include "engine/image/run_temp_files.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

std::set<std::string>& registeredFiles() {
  static std::set<std::string> files;
  return files;
}

void deleteAtExit() { deleteRegisteredTempFiles(); }

}  // namespace

void registerTempFile(const std::string& path) {
  // The set is constructed before the handler is installed, so the handler
  // runs before the set is destroyed.
  std::set<std::string>& files = registeredFiles();
  static const bool installed = std::atexit(deleteAtExit) == 0;
  (void)installed;
  files.insert(path);
}

void releaseTempFile(const std::string& path) { registeredFiles().erase(path); }

void deleteTempFile(const std::string& path) {
  std::remove(path.c_str());
  releaseTempFile(path);
}

void deleteRegisteredTempFiles() {
  std::set<std::string>& files = registeredFiles();
  for (const std::string& path : files) std::remove(path.c_str());
  files.clear();
}
