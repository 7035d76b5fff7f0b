// The memory that a run may give to pyramid levels and weight maps kept
// in memory between the analysis and the fusion instead of in temporary
// files. The environment variable ORVANE_MEMORY_MB sets it in megabytes.
#pragma once

#include <atomic>
#include <cstdint>

// The default: the parallel memory budget (thread_budget.h), within an
// eighth of an address-space or data-size limit, but no more than
// kLevelMemoryCap. Small runs, whose time goes mostly into creating,
// writing, reading and deleting many small files, stay in memory; large
// ones stream through files, so that a run's memory stays near that of
// one image whatever the number of images.
inline constexpr uint64_t kLevelMemoryCap = uint64_t{64} << 20;

// Budget in bytes from the ORVANE_MEMORY_MB text (null when unset) and the
// parallel memory budget: a whole number of megabytes (0 and up) in the
// text wins; anything else gives the default above.
uint64_t chooseLevelMemoryBudget(const char* requested, double parallelBudget);

// Bytes taken from a fixed budget; safe to use from several threads.
class LevelMemoryBudget {
 public:
  explicit LevelMemoryBudget(uint64_t bytes) : budget_(bytes) {}
  LevelMemoryBudget(const LevelMemoryBudget&) = delete;
  LevelMemoryBudget& operator=(const LevelMemoryBudget&) = delete;

  // Takes bytes when they fit what is left; false otherwise.
  bool reserve(uint64_t bytes);
  // Gives bytes taken by reserve back.
  void release(uint64_t bytes) { taken_.fetch_sub(bytes); }
  uint64_t taken() const { return taken_.load(); }

 private:
  const uint64_t budget_;
  std::atomic<uint64_t> taken_{0};
};

// This process's budget, chosen once from the environment and the
// process's limits: process state, like the thread count.
LevelMemoryBudget& processLevelMemory();
