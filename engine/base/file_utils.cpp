// Whole-file reads, existence tests and replacing one file by another.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/console.h"
#include "engine/base/fatal_error.h"
#include "engine/base/file_utils.h"
#include "engine/base/run_temp_files.h"

// Opened without blocking, so that a named pipe in place of an image ends
// the run with a read error instead of waiting for a writer forever.
void readWholeFile(const std::string& path, void* buffer, size_t length) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    consolePrintf("Error: Cannot open file: %s\n", path.c_str());
    fatalError("Cannot open file " + path);
  }
  auto* bytes = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < length) {
    ssize_t n = read(fd, bytes + got, length - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != length) fatalError("Cannot read from file " + path);
}

// A folder can be opened for reading on Linux; it is not a file here.
bool fileExists(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool isFile = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  close(fd);
  return isFile;
}

namespace {

// Copies every byte of in to out; 0, or the errno of the failing call.
int copyBytes(int in, int out) {
  std::vector<char> chunk(1 << 20);
  for (;;) {
    const ssize_t n = read(in, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, chunk.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      if (w == 0) return EIO;
      done += w;
    }
  }
}

// Copies from into a fresh file beside to, then renames it over to, so
// that to is replaced whole or not at all; the fresh file is a temporary
// file of the run until then (a signal removes it). 0, or the errno of
// the step that failed.
int copyOver(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const std::string staging = to + ".orvane-part-" + std::to_string(getpid());
  registerTempFile(staging);
  // Created like any new file of the user: 0666 less the umask.
  const int out = open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int reason = out < 0 ? errno : copyBytes(in, out);
  close(in);
  if (out >= 0 && close(out) != 0 && reason == 0) reason = errno;
  if (reason == 0 && std::rename(staging.c_str(), to.c_str()) != 0) reason = errno;
  if (reason != 0) {
    deleteTempFile(staging);
    return reason;
  }
  releaseTempFile(staging);
  std::remove(from.c_str());
  return 0;
}

}  // namespace

// rename replaces an existing target in one step, so the target is never
// deleted before its replacement is in place. The temporary folder is
// often on another file system than the result, where rename cannot
// work: then the file is copied, and a failure names the copy's reason.
// A result that cannot be put in place is a fatal error, never a silent
// loss.
void renameOver(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return;
  int reason = errno;
  if (reason == EXDEV) {
    reason = copyOver(from, to);
    if (reason == 0) return;
  }
  fatalError("Cannot move " + from + " to " + to + ": " + std::strerror(reason));
}

void writeWholeFile(const std::string& path, const void* data, size_t length) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fatalError("Cannot create file " + path + ": " + std::strerror(errno));
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      fatalError("Cannot write to file " + path);
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) fatalError("Cannot write to file " + path);
}

void readFileAt(int fd, const std::string& path, void* buffer, size_t length, size_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(fd, bytes + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fatalError("Cannot read from file " + path);
    got += static_cast<size_t>(n);
  }
}
