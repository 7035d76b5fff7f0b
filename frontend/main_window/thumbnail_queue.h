// Which thumbnails of the image list to decode, and in which order: the
// rows on screen first, then the rest in list order, never more than a few
// at once, so a list of hundreds of files fills without the window waiting.
// Decoding itself happens elsewhere (on worker threads); this class only
// keeps the books.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

enum class ThumbnailState {
  Waiting,  // not yet started
  Loading,  // handed out by nextToLoad
  Ready,    // decoded
  Failed,   // could not be decoded: the row keeps a placeholder
};

class ThumbnailQueue {
 public:
  explicit ThumbnailQueue(size_t maxLoading = 2);

  // The list's paths now, in list order. New paths wait; paths no longer
  // listed are forgotten and returned, so their
  // pictures can be dropped. A path still loading counts against the limit
  // until loaded() reports it.
  std::vector<std::string> setPaths(const std::vector<std::string>& paths);
  // Rows first..last (positions from 0, inclusive) are on screen.
  void setVisibleRows(size_t first, size_t last);
  // Paths to start decoding now, marked Loading.
  std::vector<std::string> nextToLoad();
  // A decode ended; an unknown path (removed meanwhile) only frees its slot.
  void loaded(const std::string& path, bool ok);

  std::optional<ThumbnailState> state(const std::string& path) const;
  // Nothing waiting and nothing loading.
  bool idle() const;

 private:
  size_t maxLoading_;
  std::vector<std::string> order_;  // list order
  std::map<std::string, ThumbnailState> states_;
  std::set<std::string> loading_;   // includes paths removed while loading
  size_t visibleFirst_ = 0;
  size_t visibleLast_ = 0;
  bool anyVisible_ = false;
};
