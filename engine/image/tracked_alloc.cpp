// Pixel buffers come from libtiff's allocator so that they can be handed
// to libtiff directly; -dm traces every allocation and release.
#include <sys/mman.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/cli/params.h"
#include "engine/image/console.h"
#include "engine/image/image_utils.h"

namespace {
int gAllocCount = 0;
int gFreeCount = 0;
// Large pixel buffers in 2 MB pages where the system allows it: a fresh
// canvas then costs a few hundred page faults instead of tens of
// thousands.
void adviseHugePages(void* block, size_t size) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (size < 16 * kHuge) return;
  const auto start = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHuge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

void* trackedAlloc(size_t size) {
  // A zero-byte request still yields a distinct block, never "no result".
  void* block = _TIFFmalloc(static_cast<tmsize_t>(size == 0 ? 1 : size));
  if (block == nullptr) {
    consolePrintf("Error allocating %zu bytes of memory\n", size);
    fatalError("Insufficient memory available to continue");
  }
  if (gParams.traceMemory) consolePrintf("Mem|%d|alloc|%p|%zu\n", gAllocCount++, block, size);
  adviseHugePages(block, size);
  return block;
}

void* trackedCalloc(size_t size) {
  void* block = trackedAlloc(size);
  std::memset(block, 0, size);
  return block;
}

void trackedFree(void* pointer) {
  if (gParams.traceMemory) consolePrintf("Mem|%d|free|%p\n", gFreeCount++, pointer);
  _TIFFfree(pointer);
}
