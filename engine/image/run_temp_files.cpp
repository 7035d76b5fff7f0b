#include "engine/image/run_temp_files.h"

#include "engine/image/image_utils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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

void lockTempFolder() {
  static int held = -1;
  if (held >= 0) return;
  const std::string dir = getTempDir();
  // The folder itself is locked, so no lock file is left behind; the lock
  // ends with the process, however it ends.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fatalError("Cannot open the temporary folder " + dir);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    std::printf("Waiting for another run of orvane to finish...\n");
    while (flock(fd, LOCK_EX) != 0)
      if (errno != EINTR) fatalError("Cannot lock the temporary folder " + dir);
  }
  held = fd;
}
