// Pixel buffers come from libtiff's allocator so that they can be handed
// to libtiff directly; -dm traces every allocation and release.
#include <tiffio.h>

#include <cstdio>
#include <cstring>

#include "engine/cli/params.h"
#include "engine/image/image_utils.h"

namespace {
int gAllocCount = 0;
int gFreeCount = 0;
}  // namespace

void* trackedAlloc(size_t size) {
  // A zero-byte request still yields a distinct block, never "no result".
  void* block = _TIFFmalloc(static_cast<tmsize_t>(size == 0 ? 1 : size));
  if (block == nullptr) {
    std::printf("Error allocating %zu bytes of memory\n", size);
    fatalError("Insufficient memory available to continue");
  }
  if (gParams.traceMemory) std::printf("Mem|%d|alloc|%p|%zu\n", gAllocCount++, block, size);
  return block;
}

void* trackedCalloc(size_t size) {
  void* block = trackedAlloc(size);
  std::memset(block, 0, size);
  return block;
}

void trackedFree(void* pointer) {
  if (gParams.traceMemory) std::printf("Mem|%d|free|%p\n", gFreeCount++, pointer);
  _TIFFfree(pointer);
}
