// An image's Laplacian levels and weight maps kept in memory between its
// analysis and the fusion that uses it, instead of in temporary files,
// while the run's level memory budget (level_memory.h) allows.
//
// A level whose pixels are all covered keeps only its three colour
// components; the contrast map is not kept at all, as the fusion makes
// it again from the Laplacian level (it depends on nothing else).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/level_memory.h"
#include "engine/imaging/pixel.h"

class StoredPyramid {
 public:
  // Room for `levels` levels of a pyramid whose level 0 is width x height
  // and `mapKinds` kept map kinds. `reserved` bytes taken from budget go
  // back when the pyramid is released or destroyed.
  StoredPyramid(int width, int height, int levels, int mapKinds, LevelMemoryBudget& budget,
                uint64_t reserved);
  ~StoredPyramid();
  StoredPyramid(const StoredPyramid&) = delete;
  StoredPyramid& operator=(const StoredPyramid&) = delete;

  // The most memory that the levels and `mapKinds` kept weight maps of
  // such a pyramid take.
  static uint64_t bytesNeeded(int width, int height, int levels, int mapKinds);

  // Keeps a copy of Laplacian level `level` (levelSize of the pyramid).
  void keepLaplacian(int level, const WorkPixel* pixels);
  // Keeps a copy of the weight map of a kind (WeightMapKind) at a level;
  // at most `mapKinds` kinds.
  void keepMap(int kind, int level, const uint16_t* map);

  bool hasLaplacian(int level) const;
  // Rows first..first+count-1 of a Laplacian level, as they were kept.
  void readLaplacianRows(int level, int first, int count, WorkPixel* out) const;
  // The kept map of a kind at a level from row `first` on; null when none.
  const uint16_t* mapRows(int kind, int level, int first) const;

  // Frees every level and gives the memory back to the budget; a
  // released pyramid holds nothing.
  void release();

 private:
  struct Level {
    int width = 0;
    int height = 0;
    int16_t* colour = nullptr;          // r, g, b of a level without uncovered pixels
    std::unique_ptr<WorkPixel[]> full;  // otherwise every component
    uint16_t* maps[3] = {nullptr, nullptr, nullptr};
  };
  // Hands out the next `bytes` of the arena.
  void* take(size_t bytes);

  std::vector<Level> levels_;
  LevelMemoryBudget& budget_;
  uint64_t reserved_;
  // One mapping for every level and map of the compact form.
  void* mappedStart_ = nullptr;
  size_t mappedBytes_ = 0;
  void* arena_ = nullptr;
  size_t arenaBytes_ = 0;
  size_t arenaUsed_ = 0;
};

// A pyramid store for an image of a width x height canvas with `levels`
// levels and `mapKinds` kept map kinds, when the budget has room for it;
// null otherwise.
std::shared_ptr<StoredPyramid> storePyramidIfRoom(int width, int height, int levels,
                                                  int mapKinds, LevelMemoryBudget& budget);
