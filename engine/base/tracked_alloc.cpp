// Pixel buffers: small ones from libtiff's allocator, large ones aligned
// for 2 MB pages; both are released with _TIFFfree (free), the largest
// after being kept a while for reuse. -dm traces every allocation and
// release.
#include <malloc.h>
#include <sys/mman.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/base/console.h"
#include "engine/base/diagnostics.h"
#include "engine/base/fatal_error.h"
#include "engine/base/tracked_alloc.h"

namespace {
constexpr size_t kHugePage = size_t{2} << 20;

// Pixel buffers of a few megabytes and more start on a 2 MB boundary and
// are asked to live in 2 MB pages where the system allows it: a fresh
// canvas then costs a handful of page faults instead of hundreds or
// thousands, and a freed one is reused from the heap as it is.
void* allocatePixels(size_t size) {
  if (size < kHugePage) return _TIFFmalloc(static_cast<tmsize_t>(size));
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, size) != 0) return nullptr;
  // Rounded up: the last page may reach into heap memory beyond the
  // block, which only makes that memory eligible for large pages too.
  const size_t advised = (size + kHugePage - 1) & ~(kHugePage - 1);
  madvise(block, advised, MADV_HUGEPAGE);
  return block;
}

// Blocks from the heap's mapping threshold up (main sets it to 32 MB) go
// back to the system when freed, and a new one costs a page fault and a
// cleared page for every page again: the spare levels that every image's
// pyramid takes and gives back, for one. A few freed ones are kept and
// handed out again to a request they fit without much waste. A request
// that none fits first gives every kept block back, so a run never holds
// more memory than it would without them.
class LargeBlocks {
 public:
  static constexpr size_t kSmallest = size_t{32} << 20;
  static constexpr size_t kKept = 8;

  // A kept block for size bytes, or null.
  void* reuse(size_t size) {
    if (size < kSmallest) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    size_t best = kept_.size();
    for (size_t i = 0; i < kept_.size(); ++i)
      if (kept_[i].size >= size && kept_[i].size / 2 <= size &&
          (best == kept_.size() || kept_[i].size < kept_[best].size))
        best = i;
    if (best == kept_.size()) {
      for (const Block& block : kept_) std::free(block.pointer);
      kept_.clear();
      return nullptr;
    }
    const Block found = kept_[best];
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
    sizes_[found.pointer] = found.size;
    return found.pointer;
  }

  void allocated(void* pointer, size_t size) {
    if (size < kSmallest) return;
    std::lock_guard<std::mutex> lock(mutex_);
    sizes_[pointer] = size;
  }

  // Keeps a freed block when it is a large one; false lets the caller free it.
  bool keep(void* pointer) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = sizes_.find(pointer);
    if (found == sizes_.end()) return false;
    const Block block{pointer, found->second};
    sizes_.erase(found);
    if (kept_.size() >= kKept) {
      std::free(kept_.front().pointer);
      kept_.erase(kept_.begin());
    }
    kept_.push_back(block);
    return true;
  }

 private:
  struct Block {
    void* pointer;
    size_t size;
  };
  std::mutex mutex_;
  std::vector<Block> kept_;
  std::unordered_map<void*, size_t> sizes_;  // large blocks in use
};

// Process state: blocks outlive the routines that free them.
LargeBlocks& largeBlocks() {
  static LargeBlocks* blocks = new LargeBlocks;  // never destroyed: used until the end
  return *blocks;
}

}  // namespace

void* trackedAlloc(size_t size) {
  // A zero-byte request still yields a distinct block, never "no result".
  void* block = largeBlocks().reuse(size);
  if (block == nullptr) {
    block = allocatePixels(size == 0 ? 1 : size);
    if (block != nullptr) largeBlocks().allocated(block, size);
  }
  if (block == nullptr) {
    consoleStartLine();
    consolePrintf("Error allocating %zu bytes of memory\n", size);
    fatalError("Insufficient memory available to continue");
  }
  if (memoryTraceOn())
    consolePrintf("Mem|%d|alloc|%p|%zu\n", nextTraceNumber(TRACE_ALLOC), block, size);
  return block;
}

void* trackedAllocWholePages(size_t size) {
  if (size < kHugePage) return trackedAlloc(size);
  return trackedAlloc((size + kHugePage - 1) & ~(kHugePage - 1));
}

void* trackedCalloc(size_t size) {
  void* block = trackedAlloc(size);
  std::memset(block, 0, size);
  return block;
}

void trackedFree(void* pointer) {
  if (memoryTraceOn()) consolePrintf("Mem|%d|free|%p\n", nextTraceNumber(TRACE_FREE), pointer);
  if (pointer != nullptr && largeBlocks().keep(pointer)) return;
  _TIFFfree(pointer);
}

void returnFreedMemory() { malloc_trim(0); }
