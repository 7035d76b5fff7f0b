// The largest pixel buffers are kept a while after they are freed and
// handed out again: only to a request they fully hold. Blocks in whole
// 2 MB pages own every byte up to their rounded size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/base/tracked_alloc.h"

namespace {

constexpr size_t kMB = size_t{1} << 20;

TEST(LargeBufferReuse, AFreedBufferServesTheNextRequestOfItsSize) {
  void* first = trackedAlloc(40 * kMB);
  std::memset(first, 1, 40 * kMB);
  trackedFree(first);
  void* again = trackedAlloc(40 * kMB);
  EXPECT_EQ(again, first);
  // Handed out as it was left: trackedCalloc still clears it.
  trackedFree(again);
  auto* cleared = static_cast<uint8_t*>(trackedCalloc(40 * kMB));
  EXPECT_EQ(cleared[0], 0);
  EXPECT_EQ(cleared[40 * kMB - 1], 0);
  trackedFree(cleared);
}

TEST(LargeBufferReuse, ABufferIsNeverHandedToALargerRequest) {
  void* small = trackedAlloc(36 * kMB);
  trackedFree(small);
  // Every byte of the larger request must be there (a sanitizer or a
  // fault would show a block that is too small).
  auto* large = static_cast<uint8_t*>(trackedAlloc(60 * kMB));
  std::memset(large, 7, 60 * kMB);
  EXPECT_EQ(large[60 * kMB - 1], 7);
  trackedFree(large);
}

TEST(WholePageBlocks, ReachToTheEndOfTheirLastLargePage) {
  // A canvas and weight map of a 752 x 500 image: 3.76 MB, 4 MB owned.
  const size_t asked = 752 * 500 * 10;
  auto* block = static_cast<uint8_t*>(trackedAllocWholePages(asked));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * kMB), 0u);
  // A sanitizer or a fault shows a block that ends before its last page does.
  std::memset(block, 3, 4 * kMB);
  EXPECT_EQ(block[4 * kMB - 1], 3);
  trackedFree(block);
}

}  // namespace
