// Levels and weight maps kept in memory between the analysis and the
// fusion: the budget that decides it, and the store giving back exactly
// what it was given.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/level_memory.h"
#include "engine/fusion/level_store.h"
#include "engine/fusion/weight_maps.h"
#include "engine/imaging/pixel_convert.h"
#include "engine/imaging/pyramid_filters.h"

namespace {

constexpr uint64_t kMB = uint64_t{1} << 20;

struct BudgetCase {
  const char* text;
  double machine;
  uint64_t expected;
};

TEST(LevelMemoryBudget, ChosenFromTheEnvironmentOrTheMachine) {
  const BudgetCase cases[] = {
      {nullptr, 3e9, kLevelMemoryCap},      // default: capped
      {nullptr, 10.0 * kMB, 10 * kMB},      // a small machine: its parallel budget
      {"", 3e9, kLevelMemoryCap},           // empty: as unset
      {"0", 3e9, 0},                        // 0: every level in files
      {"1", 3e9, kMB},
      {"5000", 1e6, 5000 * kMB},            // the setting wins over the machine
      {"12abc", 3e9, kLevelMemoryCap},      // not a number: the default
      {"-5", 3e9, kLevelMemoryCap},
      {"99999999999999999999", 3e9, kLevelMemoryCap},
  };
  for (const BudgetCase& c : cases)
    EXPECT_EQ(chooseLevelMemoryBudget(c.text, c.machine), c.expected)
        << (c.text ? c.text : "(unset)") << " / " << c.machine;
}

TEST(LevelMemoryBudget, ReservationsStayWithinTheBudgetAndComeBack) {
  LevelMemoryBudget budget(100);
  EXPECT_TRUE(budget.reserve(60));
  EXPECT_FALSE(budget.reserve(41));
  EXPECT_TRUE(budget.reserve(40));
  EXPECT_FALSE(budget.reserve(1));
  budget.release(60);
  EXPECT_EQ(budget.taken(), 40u);
  EXPECT_TRUE(budget.reserve(60));
  EXPECT_FALSE(budget.reserve(UINT64_MAX));
}

// A level with every component in use, negative and extreme values too.
std::vector<WorkPixel> levelPixels(int width, int height, int seed, int16_t alpha) {
  std::vector<WorkPixel> pixels(static_cast<size_t>(width) * height);
  uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
  for (WorkPixel& p : pixels) {
    auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return static_cast<int16_t>(static_cast<int>(state >> 16) % 65535 - 32767);
    };
    p = WorkPixel{next(), next(), next(), alpha};
  }
  return pixels;
}

bool samePixels(const WorkPixel* a, const WorkPixel* b, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a) return false;
  return true;
}

TEST(StoredPyramid, GivesBackEveryLevelAsKept) {
  const int width = 13, height = 9, levels = 3;
  LevelMemoryBudget budget(64 * kMB);
  auto stored = storePyramidIfRoom(width, height, levels, 1, budget);
  ASSERT_NE(stored, nullptr);

  // Level 0 fully covered (kept compact), level 1 with an uncovered pixel
  // and level 2 with an alpha that is neither 0 nor opaque (both kept whole).
  std::vector<std::vector<WorkPixel>> kept;
  for (int l = 0; l < levels; ++l) {
    const LevelDims dims = levelSize(width, height, l);
    kept.push_back(levelPixels(dims.width, dims.height, l, ALPHA_OPAQUE));
  }
  kept[1][5].a = 0;
  kept[2][0].a = 16320;
  for (int l = 0; l < levels; ++l) {
    EXPECT_FALSE(stored->hasLaplacian(l));
    stored->keepLaplacian(l, kept[l].data());
    EXPECT_TRUE(stored->hasLaplacian(l));
  }
  for (int l = 0; l < levels; ++l) {
    const LevelDims dims = levelSize(width, height, l);
    std::vector<WorkPixel> all(kept[l].size());
    stored->readLaplacianRows(l, 0, dims.height, all.data());
    EXPECT_TRUE(samePixels(all.data(), kept[l].data(), all.size())) << "level " << l;
    // A band from the middle.
    if (dims.height > 2) {
      std::vector<WorkPixel> band(static_cast<size_t>(dims.width) * 2);
      stored->readLaplacianRows(l, 1, 2, band.data());
      EXPECT_TRUE(samePixels(band.data(), kept[l].data() + dims.width, band.size())) << l;
    }
  }

  std::vector<uint16_t> map(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i * 977 + 65000);
  stored->keepMap(WEIGHT_EXPOSURE, 0, map.data());
  const uint16_t* rows = stored->mapRows(WEIGHT_EXPOSURE, 0, 2);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(std::vector<uint16_t>(rows, rows + width), std::vector<uint16_t>(map.begin() + 2 * width, map.begin() + 3 * width));
  EXPECT_EQ(stored->mapRows(WEIGHT_SATURATION, 0, 0), nullptr);
  EXPECT_EQ(stored->mapRows(WEIGHT_EXPOSURE, 1, 0), nullptr);
}

TEST(StoredPyramid, TakesFromTheBudgetAndGivesItBackOnce) {
  const int width = 40, height = 30, levels = 4;
  const uint64_t needed = StoredPyramid::bytesNeeded(width, height, levels, 2);
  // Every level at full size with two maps: 12 bytes a pixel at least.
  EXPECT_GE(needed, static_cast<uint64_t>(width) * height * 12);

  LevelMemoryBudget tight(needed - 1);
  EXPECT_EQ(storePyramidIfRoom(width, height, levels, 2, tight), nullptr);
  EXPECT_EQ(tight.taken(), 0u);

  LevelMemoryBudget budget(needed + needed / 2);
  auto first = storePyramidIfRoom(width, height, levels, 2, budget);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(budget.taken(), needed);
  EXPECT_EQ(storePyramidIfRoom(width, height, levels, 2, budget), nullptr);  // no room for two

  const std::vector<WorkPixel> level0 = levelPixels(width, height, 7, ALPHA_OPAQUE);
  first->keepLaplacian(0, level0.data());
  first->release();
  EXPECT_EQ(budget.taken(), 0u);
  EXPECT_FALSE(first->hasLaplacian(0));
  first.reset();  // the destructor gives nothing back a second time
  EXPECT_EQ(budget.taken(), 0u);
  EXPECT_NE(storePyramidIfRoom(width, height, levels, 2, budget), nullptr);
}

// The fusion makes contrast weights from a level as its file holds it;
// they must be the analysis pass's map, also for values whose offset
// wraps around (the extremes of levelPixels).
TEST(WeightMaps, ContrastOfStoredRowsMatchesTheAnalysisMap) {
  const int width = 17, height = 5;
  std::vector<WorkPixel> level = levelPixels(width, height, 3, ALPHA_OPAQUE);
  level[0] = WorkPixel{-32767, 32767, -1, ALPHA_OPAQUE};
  level[1] = WorkPixel{32767, -32768 + 1, 0, 0};
  std::vector<WorkPixel> stored(level.size());
  offsetSigned(level.data(), width, height, stored.data(), 1);
  for (int colorspace : {0, 1}) {
    WeightMapSettings settings;
    settings.colorspace = colorspace;
    std::vector<uint16_t> whole(level.size()), rows(level.size());
    makeWeightMap(WEIGHT_CONTRAST, nullptr, level.data(), width, height, whole.data(), settings);
    contrastWeightsOfStored(stored.data(), stored.size(), rows.data(), colorspace);
    EXPECT_EQ(rows, whole) << "colorspace " << colorspace;
  }
}

}  // namespace
