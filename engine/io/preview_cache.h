// Files kept between preview runs (shrunk inputs and their bracketing
// copies). Each stores the identity of the input it was made from, and is
// used again only while that input is unchanged; it is written under a
// temporary name and renamed into place, so that a run that ends while
// writing one never leaves a truncated cache file behind.
#pragma once

#include <string>

#include "engine/imaging/pixel.h"

// The identity of input path: its name, size in bytes and modification
// time, with `extra` (settings that shape the cached pixels) appended.
std::string cacheSourceIdentity(const std::string& path, const std::string& extra = "");

// True when cacheName is a readable TIFF that was made from an input of
// this identity. A missing, unreadable or foreign file gives false (it is
// made again).
bool cacheIsCurrent(const std::string& cacheName, const std::string& identity);

// Writes pixels (layout pixelBytes, placed at region) as cacheName with
// the TIFF compression given.
void writeCacheFile(const std::string& cacheName, const void* pixels, int pixelBytes,
                    const Region& region, const std::string& identity, int compression);

// The cache file at cacheName held under a second name in the run's own
// work folder (a hard link): name() reaches that very file for every check
// and read that follows, even when another run puts a new file under
// cacheName meanwhile. Without the file, name() is cacheName itself.
class PinnedCacheFile {
 public:
  explicit PinnedCacheFile(const std::string& cacheName);
  ~PinnedCacheFile();
  PinnedCacheFile(const PinnedCacheFile&) = delete;
  PinnedCacheFile& operator=(const PinnedCacheFile&) = delete;
  const std::string& name() const { return name_; }

 private:
  std::string pinned_;
  std::string name_;
};
