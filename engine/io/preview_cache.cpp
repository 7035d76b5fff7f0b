#include "engine/io/preview_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/fatal_error.h"
#include "engine/base/owner_lock.h"
#include "engine/base/run_folder.h"
#include "engine/base/run_temp_files.h"
#include "engine/io/tiff_io.h"

std::string cacheSourceIdentity(const std::string& path, const std::string& extra) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "orvane cache of " + path + " (missing)";
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, " size=%lld mtime=%lld.%09ld",
                static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
                static_cast<long>(info.st_mtim.tv_nsec));
  std::string identity = "orvane cache of " + path + numbers;
  if (!extra.empty()) identity += " " + extra;
  return identity;
}

namespace {

// A regular file that begins like a TIFF; checked first so that libtiff
// has nothing to complain about for the common missing cache file.
bool looksLikeTiff(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  unsigned char head[4] = {0, 0, 0, 0};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const bool read4 = regular && read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
  close(fd);
  return read4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                   (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42));
}

}  // namespace

bool cacheIsCurrent(const std::string& cacheName, const std::string& identity) {
  if (!looksLikeTiff(cacheName)) return false;
  // Opened without the engine's fatal handling: a broken file is no error
  // here, only a cache to be made again.
  TIFF* handle = TIFFOpen(cacheName.c_str(), "r");
  if (handle == nullptr) return false;
  const char* stored = nullptr;
  const bool current = TIFFGetField(handle, TIFFTAG_IMAGEDESCRIPTION, &stored) == 1 &&
                       stored != nullptr && identity == stored;
  TIFFClose(handle);
  return current;
}

void writeCacheFile(const std::string& cacheName, const void* pixels, int pixelBytes,
                    const Region& region, const std::string& identity,
                    int compression) {
  // Beside the final name and starting with it, so that a leftover of a
  // killed run is found by whatever cleans up after the input.
  const std::string partial = cacheName + "." + std::to_string(getpid()) + ".part";
  registerTempFile(partial);
  // Locked while this run lives: a later run removes it only once we are gone.
  TempFileCreation creation(partial);
  const bool made = createPartFile(partial);
  const int madeError = errno;
  creation.done();
  if (!made) fatalError("Cannot create the preview cache file " + partial + ": " + std::strerror(madeError));
  writeDescribedTiffImage(partial, pixels, region.width, region.height, pixelBytes, region,
                          identity, compression);
  const bool stored = std::rename(partial.c_str(), cacheName.c_str()) == 0;
  const int reason = errno;
  if (!stored) deleteTempFile(partial);
  releasePartFile(partial);
  if (!stored) fatalError("Cannot store the preview cache file " + cacheName + ": " + std::strerror(reason));
  releaseTempFile(partial);
}

PinnedCacheFile::PinnedCacheFile(const std::string& cacheName) : name_(cacheName) {
  // A second name for the same file inside this run's own folder: nobody
  // else can put another file there.
  static std::atomic<int> counter{0};
  const std::string pinned = getRunDir() + "pinned-cache-" + std::to_string(counter.fetch_add(1)) + ".tif";
  registerTempFile(pinned);
  if (link(cacheName.c_str(), pinned.c_str()) == 0) {
    pinned_ = pinned;
    name_ = pinned;
  } else {
    releaseTempFile(pinned);
  }
}

PinnedCacheFile::~PinnedCacheFile() {
  if (!pinned_.empty()) deleteTempFile(pinned_);
}
