/*
 * Creates files that are already locked when they appear under their name, and tells leftovers
 * from live files by trying their lock. createLockedFile makes a ".new" file exclusively, flocks
 * it, and hard-links it to the real name. judgeLeftover checks the file's type, owner, age and a
 * non-blocking lock, then compares the inode again before it may unlink. Locks on files in the
 * making live in a process-wide map from path to descriptor: createPartFile and holdAsPartFile
 * fill it, and releasePartFile closes and erases an entry.
 */
#include "engine/base/owner_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>

namespace {

constexpr const char* kNewSuffix = ".new";
constexpr time_t kMakingSeconds = 60;

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int createLockedFile(int folderFd, const std::string& name, mode_t mode) {
  const std::string making = name + kNewSuffix;
  // O_EXCL makes this fail when the ".new" name already exists, such as one left by a run that
  // died while creating it.
  const int fd = openat(folderFd, making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // linkat never replaces a file: name appears locked, or not at all.
  if (flock(fd, LOCK_EX) != 0 || linkat(folderFd, making.c_str(), folderFd, name.c_str(), 0) != 0) {
    // Saved first, because unlinkat and close may overwrite errno before the caller reads it.
    const int reason = errno;
    unlinkat(folderFd, making.c_str(), 0);
    close(fd);
    errno = reason;
    return -1;
  }
  // Only the neighbouring name goes; the descriptor keeps the lock on the file, which now exists
  // under name alone.
  unlinkat(folderFd, making.c_str(), 0);
  return fd;
}

namespace {

// isLeftover, and with remove the file goes while its lock is still held.
bool judgeLeftover(int folderFd, const char* name, bool remove) {
  const int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool gone = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
  // Between openat and flock in createLockedFile a ".new" file is briefly unlocked, so it counts
  // only once its mtime is over 60 seconds old.
  if (gone && endsWith(name, kNewSuffix)) gone = info.st_mtime + kMakingSeconds < std::time(nullptr);
  // LOCK_NB fails at once when a live process holds the lock, so a file in use is never judged
  // gone.
  gone = gone && flock(fd, LOCK_EX | LOCK_NB) == 0;
  // Still the same file under that name (not replaced meanwhile)?
  struct stat now {};
  gone = gone && fstatat(folderFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == info.st_ino &&
         now.st_dev == info.st_dev;
  if (gone && remove) gone = unlinkat(folderFd, name, 0) == 0;
  close(fd);
  return gone;
}

}  // namespace

bool isLeftover(int folderFd, const char* name) { return judgeLeftover(folderFd, name, false); }

bool removeLeftover(int folderFd, const char* name) { return judgeLeftover(folderFd, name, true); }

bool isPartName(const std::string& name) {
  return endsWith(name, ".part") || endsWith(name, std::string(".part") + kNewSuffix);
}

namespace {

struct PartLocks {
  std::mutex mutex;
  std::map<std::string, int> fds;
};

PartLocks& partLocks() {
  static PartLocks* locks = new PartLocks;  // never destroyed: exit handlers may run late
  return *locks;
}

std::pair<std::string, std::string> splitPath(const std::string& path) {
  const size_t cut = path.rfind('/');
  if (cut == std::string::npos) return {".", path};
  // For example "/a" gives {"/", "a"}, "x/a" gives {"x", "a"}, and "a" gives {".", "a"}.
  return {cut == 0 ? "/" : path.substr(0, cut), path.substr(cut + 1)};
}

void keepPartLock(const std::string& path, int fd) {
  PartLocks& locks = partLocks();
  std::lock_guard<std::mutex> guard(locks.mutex);
  // A new path gets a slot holding 0; a descriptor already kept for the same path is closed, so a
  // path holds at most one lock.
  int& slot = locks.fds[path];
  if (slot > 0) close(slot);
  slot = fd;
}

}  // namespace

bool createPartFile(const std::string& path) {
  const auto [folder, name] = splitPath(path);
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return false;
  // linkat refuses an existing name, so a dead run's leftover under this name must go before the
  // file can be made.
  removeLeftover(folderFd, name.c_str());
  const int fd = createLockedFile(folderFd, name, 0666);
  const int reason = errno;
  close(folderFd);
  if (fd < 0) {
    errno = reason;
    return false;
  }
  keepPartLock(path, fd);
  return true;
}

void holdAsPartFile(const std::string& source, const std::string& path) {
  const int fd = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX) != 0) {
    close(fd);
    return;
  }
  // keepPartLock closes the descriptor createPartFile kept for path, so the lock moves to this
  // file.
  keepPartLock(path, fd);
}

void releasePartFile(const std::string& path) {
  PartLocks& locks = partLocks();
  std::lock_guard<std::mutex> guard(locks.mutex);
  auto it = locks.fds.find(path);
  if (it == locks.fds.end()) return;
  close(it->second);
  locks.fds.erase(it);
}

void removeLeftoversIn(const std::string& folder, bool (*ours)(const std::string& name)) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(listing))
    if (ours(entry->d_name)) removeLeftover(fd, entry->d_name);
  closedir(listing);
}
