// Pixel buffers: small ones from libtiff's allocator, large ones aligned
// for 2 MB pages; both are released with _TIFFfree (free). -dm traces
// every allocation and release.
#include <sys/mman.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace

void* trackedAlloc(size_t size) {
  // A zero-byte request still yields a distinct block, never "no result".
  void* block = allocatePixels(size == 0 ? 1 : size);
  if (block == nullptr) {
    consoleStartLine();
    consolePrintf("Error allocating %zu bytes of memory\n", size);
    fatalError("Insufficient memory available to continue");
  }
  if (memoryTraceOn())
    consolePrintf("Mem|%d|alloc|%p|%zu\n", nextTraceNumber(TRACE_ALLOC), block, size);
  return block;
}

void* trackedCalloc(size_t size) {
  void* block = trackedAlloc(size);
  std::memset(block, 0, size);
  return block;
}

void trackedFree(void* pointer) {
  if (memoryTraceOn()) consolePrintf("Mem|%d|free|%p\n", nextTraceNumber(TRACE_FREE), pointer);
  _TIFFfree(pointer);
}
