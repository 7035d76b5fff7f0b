#include "engine/base/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "engine/base/fatal_error.h"
#include "engine/base/owner_lock.h"
#include "engine/base/run_temp_files.h"
#include "engine/base/temp_files.h"

namespace {

constexpr const char* kPrefix = "run-";
constexpr size_t kRandomLength = 6;  // mkdtemp's XXXXXX
// Held locked by the run for its whole life (owner_lock.h).
constexpr const char* kLockName = ".lock";
// A folder without its lock file is in the making, or left by a run that
// died at once: gone once untouched for this long.
constexpr time_t kLocklessSeconds = 60;

// What closeRunFolder needs, kept where a signal handler can read it
// without locks: the two folders as open descriptors and the run
// folder's name. Never destroyed, so the exit handler always finds it.
struct OpenFolder {
  std::atomic<int> privateFd{-1};
  std::atomic<int> runFd{-1};
  std::atomic<int> lockFd{-1};
  std::atomic<pid_t> owner{0};
  char name[64] = {};
};

OpenFolder& openFolder() {
  static OpenFolder* folder = new OpenFolder;
  return *folder;
}

// The folder handed out last and the private folder it lies in.
struct MadeFolder {
  std::mutex mutex;
  std::string privateDir;
  std::string runDir;
  pid_t owner = 0;
};

MadeFolder& madeFolder() {
  static MadeFolder* folder = new MadeFolder;
  return *folder;
}

// The process id in "run-<pid>-<random>", or 0 when name is not a run
// folder's name.
pid_t runFolderPid(const char* name) {
  const size_t prefix = std::strlen(kPrefix);
  if (std::strncmp(name, kPrefix, prefix) != 0) return 0;
  const char* p = name + prefix;
  long long pid = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') {
    pid = pid * 10 + (*p - '0');
    if (pid > 0x7fffffff) return 0;
    ++p;
  }
  if (p == digits || *p != '-') return 0;
  ++p;
  size_t length = 0;
  for (; p[length] != '\0'; ++length)
    if (!std::isalnum(static_cast<unsigned char>(p[length]))) return 0;
  if (length != kRandomLength) return 0;
  return static_cast<pid_t>(pid);
}

// A preview cache file in the making: "<cache name>.<pid>.part".
bool isCachePartName(const std::string& name) {
  return isPartName(name) && name.find("_cache.tif.") != std::string::npos;
}

// Removes the entry `name` of the folder dirFd and, for a folder, all it
// holds; links are removed, never followed.
void removeTree(int dirFd, const char* name) {
  struct stat info {};
  if (fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    unlinkat(dirFd, name, 0);
    return;
  }
  const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    removeTree(fd, entry->d_name);
  }
  closedir(folder);
  unlinkat(dirFd, name, AT_REMOVEDIR);
}

// Moves every entry of the run folder up into the private folder, with
// the raw directory reads a signal handler may use. Returns the number
// moved.
int moveEntriesUp(int runFd, int privateFd) {
  int moved = 0;
  alignas(8) char buffer[4096];
  if (lseek(runFd, 0, SEEK_SET) != 0) return 0;
  for (;;) {
    const ssize_t length = getdents64(runFd, buffer, sizeof buffer);
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (std::strncmp(name, kLockName, std::strlen(kLockName)) == 0) {
        unlinkat(runFd, name, 0);  // the run's own lock: not a kept file
        continue;
      }
      if (renameat(runFd, name, privateFd, name) == 0) ++moved;
    }
  }
  return moved;
}

void forgetOpenFolder() {
  OpenFolder& open = openFolder();
  const int run = open.runFd.exchange(-1);
  const int priv = open.privateFd.exchange(-1);
  const int lock = open.lockFd.exchange(-1);
  if (run >= 0) close(run);
  if (priv >= 0) close(priv);
  if (lock >= 0) close(lock);
}

// Whether the run folder `name` in the folder fd belongs to a run that is
// gone: its lock is free, or it never got one and has not changed for a
// while.
bool isDeadRunFolder(int fd, const char* name) {
  const int run = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (run < 0) return false;
  bool dead = false;
  struct stat lock {};
  if (fstatat(run, kLockName, &lock, AT_SYMLINK_NOFOLLOW) == 0) {
    dead = isLeftover(run, kLockName);
  } else {
    struct stat folder {};
    dead = fstat(run, &folder) == 0 && folder.st_mtime + kLocklessSeconds < std::time(nullptr);
  }
  close(run);
  return dead;
}

// Makes the run folder in privateDir and remembers it for closeRunFolder.
std::string makeRunFolder(const std::string& privateDir) {
  removeStaleRunFolders(privateDir);
  std::string pattern = privateDir + kPrefix + std::to_string(getpid()) + "-XXXXXX";
  // mkdtemp makes a new folder with mode 0700 and fails rather than use
  // anything already there.
  if (mkdtemp(pattern.data()) == nullptr)
    fatalError("Cannot create the work folder in " + privateDir + ": " + std::strerror(errno));
  const std::string name = pattern.substr(privateDir.size());

  OpenFolder& open = openFolder();
  const int priv = ::open(privateDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int run =
      priv < 0 ? -1 : openat(priv, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int lock = run < 0 ? -1 : createLockedFile(run, kLockName, 0600);
  if (lock < 0) {
    const int reason = errno;
    if (run >= 0) close(run);
    if (priv >= 0) close(priv);
    rmdir(pattern.c_str());
    fatalError("Cannot open the work folder " + pattern + ": " + std::strerror(reason));
  }
  std::strncpy(open.name, name.c_str(), sizeof open.name - 1);
  open.owner.store(getpid());
  open.privateFd.store(priv);
  open.runFd.store(run);
  open.lockFd.store(lock);
  installRunEndHandlers();
  return pattern + '/';
}

}  // namespace

void removeStaleRunFolders(const std::string& privateDir) {
  const int fd = open(privateDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    close(fd);
    return;
  }
  const uid_t uid = geteuid();
  while (const dirent* entry = readdir(folder)) {
    const pid_t pid = runFolderPid(entry->d_name);
    if (pid <= 0 || pid == getpid()) continue;
    struct stat info {};
    if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid) continue;
    if (isDeadRunFolder(fd, entry->d_name)) removeTree(fd, entry->d_name);
  }
  closedir(folder);
  // Cache files in the making of runs killed while writing them.
  removeLeftoversIn(privateDir, isCachePartName);
}

std::string getRunDir() {
  const std::string privateDir = getTempDir();
  MadeFolder& made = madeFolder();
  std::lock_guard<std::mutex> lock(made.mutex);
  if (!made.runDir.empty() && made.privateDir == privateDir && made.owner == getpid())
    return made.runDir;
  // A new temporary folder (tests change TMPDIR) ends the old run folder;
  // a forked child makes a folder of its own.
  if (made.owner == getpid()) closeRunFolder();
  else forgetOpenFolder();
  made.runDir = makeRunFolder(privateDir);
  made.privateDir = privateDir;
  made.owner = getpid();
  return made.runDir;
}

void closeRunFolder() {
  OpenFolder& open = openFolder();
  if (open.owner.load() != getpid()) return;
  const int run = open.runFd.exchange(-1);
  const int priv = open.privateFd.exchange(-1);
  if (run < 0 || priv < 0) return;
  // Renaming while reading the folder may skip entries: read it again
  // until nothing is left to move.
  for (int pass = 0; pass < 8 && moveEntriesUp(run, priv) > 0; ++pass) {
  }
  unlinkat(priv, open.name, AT_REMOVEDIR);
  close(run);
  close(priv);
  const int lock = open.lockFd.exchange(-1);
  if (lock >= 0) close(lock);
}

std::string shownTempName(const std::string& path) {
  MadeFolder& made = madeFolder();
  std::lock_guard<std::mutex> lock(made.mutex);
  if (made.runDir.empty() || path.compare(0, made.runDir.size(), made.runDir) != 0) return path;
  return made.privateDir + path.substr(made.runDir.size());
}
