/*
 * Keeps an image's Laplacian levels and weight maps in one anonymous mapping, which a bump
 * allocator hands out in 64-byte aligned pieces. The constructor sizes the mapping for the compact
 * form: three int16 components plus each map kind, per pixel and level. The budget reservation
 * from storePyramidIfRoom counts full pixels instead. A level that must keep its alpha therefore
 * goes to the heap and still stays within what was reserved. Readers rebuild opaque pixels from
 * the compact colour or copy the full level. release unmaps, frees and returns the reservation
 * once.
 */
#include "engine/fusion/level_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/fatal_error.h"
#include "engine/base/vector_kernel.h"
#include "engine/imaging/pyramid_filters.h"

namespace {

// Every arena piece starts on a 64-byte boundary. compactBytes rounds each piece the same way, so
// one take per level and map kind fits the arena.
constexpr size_t kAlign = 64;

size_t pixelsOf(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// Rounds up to a multiple of to; for example, 100 with 64 gives (163 / 64) x 64 = 128.
size_t alignUp(size_t value, size_t to) { return (value + to - 1) / to * to; }

// Bytes of the compact form: three components and the kept maps a pixel.
size_t compactBytes(int width, int height, int levels, int mapKinds) {
  size_t bytes = 0;
  for (int l = 0; l < levels; ++l) {
    const LevelDims dims = levelSize(width, height, l);
    const size_t pixels = pixelsOf(dims.width, dims.height);
    // Level sizes come from levelSize, as in the constructor and bytesNeeded, so the arena matches
    // the levels it will hold.
    bytes += alignUp(3 * sizeof(int16_t) * pixels, kAlign);
    bytes += static_cast<size_t>(mapKinds) * alignUp(sizeof(uint16_t) * pixels, kAlign);
  }
  return bytes;
}

// Whether every pixel has alpha ALPHA_OPAQUE.
VECTOR_KERNEL bool allCovered(const WorkPixel* pixels, size_t count) {
  int uncovered = 0;
  // The XOR is zero only for ALPHA_OPAQUE, and the OR keeps any nonzero bit, so the loop needs no
  // branch.
  for (size_t i = 0; i < count; ++i) uncovered |= pixels[i].a ^ ALPHA_OPAQUE;
  return uncovered == 0;
}

VECTOR_KERNEL void dropAlpha(const WorkPixel* pixels, size_t count, int16_t* out) {
  for (size_t i = 0; i < count; ++i) {
    out[3 * i] = pixels[i].r;
    out[3 * i + 1] = pixels[i].g;
    out[3 * i + 2] = pixels[i].b;
  }
}

VECTOR_KERNEL void addOpaqueAlpha(const int16_t* in, size_t count, WorkPixel* out) {
  for (size_t i = 0; i < count; ++i)
    out[i] = WorkPixel{in[3 * i], in[3 * i + 1], in[3 * i + 2], ALPHA_OPAQUE};
}

constexpr size_t kHugePage = size_t{2} << 20;

// The arena is a mapping of its own, whose start sits on a huge-page
// boundary and whose pages are asked to be huge: a few page faults
// instead of one per 4 KB (worker threads allocate from heaps of their
// own, where the alignment of a block does not bring huge pages). A tail
// of less than half a huge page stays on small pages, so that it never
// takes a whole one; the rest of the mapping is never touched.
struct Mapping {
  void* start = nullptr;
  size_t bytes = 0;
  void* aligned = nullptr;
};

Mapping mapArena(size_t bytes) {
  Mapping m;
  // Two extra huge pages leave room to move the start up to a boundary and for the rounded huge
  // range running past bytes.
  m.bytes = bytes + 2 * kHugePage;
  m.start = mmap(nullptr, m.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m.start == MAP_FAILED) fatalError("Insufficient memory available to continue");
  m.aligned = reinterpret_cast<void*>(alignUp(reinterpret_cast<uintptr_t>(m.start), kHugePage));
  // Rounds bytes to the nearest huge page: 5 MiB gives (5 + 1) / 2 = 3 pages, or 6 MiB; 4.5 MiB
  // gives 4 MiB and leaves the last half MiB on small pages.
  const size_t huge = (bytes + kHugePage / 2) / kHugePage * kHugePage;
  // Only advice: its result is not checked, and the mapping works on small pages as well.
  if (huge > 0) madvise(m.aligned, huge, MADV_HUGEPAGE);
  return m;
}

}  // namespace

StoredPyramid::StoredPyramid(int width, int height, int levels, int mapKinds,
                             LevelMemoryBudget& budget, uint64_t reserved)
    : levels_(static_cast<size_t>(std::max(levels, 0))), budget_(budget), reserved_(reserved) {
  for (int l = 0; l < levels; ++l) {
    const LevelDims dims = levelSize(width, height, l);
    levels_[static_cast<size_t>(l)].width = dims.width;
    levels_[static_cast<size_t>(l)].height = dims.height;
  }
  // Map kinds are clamped to 0..3, so a larger count still makes room for three kinds only.
  arenaBytes_ = compactBytes(width, height, levels, std::clamp(mapKinds, 0, 3));
  // An empty pyramid maps nothing, and any later take on it ends the run.
  if (arenaBytes_ == 0) return;
  const Mapping mapping = mapArena(arenaBytes_);
  mappedStart_ = mapping.start;
  mappedBytes_ = mapping.bytes;
  arena_ = mapping.aligned;
}

StoredPyramid::~StoredPyramid() { release(); }

uint64_t StoredPyramid::bytesNeeded(int width, int height, int levels, int mapKinds) {
  uint64_t bytes = 0;
  for (int l = 0; l < levels; ++l) {
    const LevelDims dims = levelSize(width, height, l);
    // Counts whole WorkPixels rather than three components, so the reservation also covers levels
    // kept on the heap with their alpha.
    bytes += pixelsOf(dims.width, dims.height) *
             (sizeof(WorkPixel) + static_cast<uint64_t>(mapKinds) * sizeof(uint16_t));
  }
  return bytes;
}

void* StoredPyramid::take(size_t bytes) {
  const size_t size = alignUp(bytes, kAlign);
  // The arena never grows; a request beyond it, or on a pyramid with no arena, ends the run.
  if (arena_ == nullptr || arenaUsed_ + size > arenaBytes_)
    fatalError("Pyramid level store overflow");
  void* part = static_cast<char*>(arena_) + arenaUsed_;
  arenaUsed_ += size;
  return part;
}

void StoredPyramid::keepLaplacian(int level, const WorkPixel* pixels) {
  Level& kept = levels_.at(static_cast<size_t>(level));
  const size_t count = pixelsOf(kept.width, kept.height);
  // A level with any pixel not ALPHA_OPAQUE must give its alpha back on reading, so it cannot use
  // the three-component form.
  if (!allCovered(pixels, count)) {
    // Kept whole; its part of the arena is never touched, so the memory
    // in use stays within what was reserved.
    kept.full = std::make_unique_for_overwrite<WorkPixel[]>(count);
    std::memcpy(kept.full.get(), pixels, count * sizeof(WorkPixel));
    return;
  }
  // Keeping the same level again reuses its arena piece instead of taking more.
  if (kept.colour == nullptr) kept.colour = static_cast<int16_t*>(take(3 * sizeof(int16_t) * count));
  dropAlpha(pixels, count, kept.colour);
}

void StoredPyramid::keepMap(int kind, int level, const uint16_t* map) {
  Level& kept = levels_.at(static_cast<size_t>(level));
  const size_t count = pixelsOf(kept.width, kept.height);
  // A kind outside 0..2 is clamped onto slot 0 or 2.
  uint16_t*& slot = kept.maps[std::clamp(kind, 0, 2)];
  if (slot == nullptr) slot = static_cast<uint16_t*>(take(sizeof(uint16_t) * count));
  std::memcpy(slot, map, count * sizeof(uint16_t));
}

bool StoredPyramid::hasLaplacian(int level) const {
  if (level < 0 || static_cast<size_t>(level) >= levels_.size()) return false;
  const Level& kept = levels_[static_cast<size_t>(level)];
  return kept.colour != nullptr || kept.full != nullptr;
}

void StoredPyramid::readLaplacianRows(int level, int first, int count, WorkPixel* out) const {
  const Level& kept = levels_.at(static_cast<size_t>(level));
  // Rows are contiguous, so row first starts width x first pixels in. For a width 300 level read
  // from row 10, that is pixel 3000, or value 9000 of the colour array.
  const size_t begin = pixelsOf(kept.width, first);
  const size_t n = pixelsOf(kept.width, count);
  if (kept.full != nullptr) {
    std::memcpy(out, kept.full.get() + begin, n * sizeof(WorkPixel));
    return;
  }
  addOpaqueAlpha(kept.colour + 3 * begin, n, out);
}

const uint16_t* StoredPyramid::mapRows(int kind, int level, int first) const {
  // Out-of-range kinds give null, which readKept treats as a map that was not kept.
  if (kind < 0 || kind > 2) return nullptr;
  const Level& kept = levels_.at(static_cast<size_t>(level));
  const uint16_t* map = kept.maps[kind];
  return map == nullptr ? nullptr : map + pixelsOf(kept.width, first);
}

void StoredPyramid::release() {
  for (Level& level : levels_) {
    level.colour = nullptr;
    level.full.reset();
    for (auto& map : level.maps) map = nullptr;
  }
  if (mappedStart_ != nullptr) munmap(mappedStart_, mappedBytes_);
  mappedStart_ = nullptr;
  arena_ = nullptr;
  arenaUsed_ = 0;
  // reserved_ is zeroed afterwards, so the destructor after an explicit release returns nothing
  // twice.
  if (reserved_ > 0) budget_.release(reserved_);
  reserved_ = 0;
}

std::shared_ptr<StoredPyramid> storePyramidIfRoom(int width, int height, int levels,
                                                  int mapKinds, LevelMemoryBudget& budget) {
  const uint64_t bytes = StoredPyramid::bytesNeeded(width, height, levels, mapKinds);
  // The budget is reserved before construction, so a pyramid exists only while its share is held;
  // the pyramid hands that share back on release.
  if (!budget.reserve(bytes)) return nullptr;
  return std::make_shared<StoredPyramid>(width, height, levels, mapKinds, budget, bytes);
}
