// Throughput of the pyramid filters on a 24-megapixel level (6000 x 4000):
// items per second are source pixels for reduce and fine pixels for
// expand, so "items/s" reads directly as pixels per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/fusion/laplacian_pyramid.h"

#include "tests/engine/pyramid_reference.h"

namespace {

constexpr int W = 6000;
constexpr int H = 4000;

// A placed photograph-like level: smooth random colours, uncovered
// margins and scattered holes.
std::vector<WorkPixel> level(int w, int h) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> noise(-300, 300);
  std::vector<WorkPixel> img(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool covered = x > w / 50 && y < h - h / 40 && (x * 31 + y * 17) % 997 != 0;
      const int base = (x * 7 + y * 3) % 12000 + 2000;
      img[static_cast<size_t>(y) * w + x] = {static_cast<int16_t>(base + noise(rng)),
                                             static_cast<int16_t>(base / 2 + noise(rng)),
                                             static_cast<int16_t>(base / 3 + noise(rng) + 300),
                                             static_cast<int16_t>(covered ? ALPHA_OPAQUE : 0)};
    }
  return img;
}

void runReduce(benchmark::State& state, int w, int h, bool direct) {
  const bool wrap = state.range(0) != 0;
  const std::vector<WorkPixel> src = level(w, h);
  const LevelDims d = levelSize(w, h, 1);
  std::vector<WorkPixel> dst(static_cast<size_t>(d.width) * d.height);
  for (auto _ : state) {
    if (direct)
      reference::reduceLevel(src.data(), w, h, dst.data(), wrap);
    else
      reduceLevel(src.data(), w, h, dst.data(), wrap);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w) * h);
}

void runExpand(benchmark::State& state, int w, int h, bool direct) {
  const bool wrap = state.range(0) != 0;
  const LevelDims d = levelSize(w, h, 1);
  const std::vector<WorkPixel> coarse = level(d.width, d.height);
  std::vector<WorkPixel> fine = level(w, h);
  for (auto _ : state) {
    if (direct)
      reference::expandLevel(coarse.data(), w, h, fine.data(), PIXELS_ADD, wrap);
    else
      expandLevel(coarse.data(), w, h, fine.data(), PIXELS_ADD, wrap);
    benchmark::DoNotOptimize(fine.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w) * h);
}

void BM_ReduceLevel24MP(benchmark::State& state) { runReduce(state, W, H, false); }
void BM_ExpandLevel24MP(benchmark::State& state) { runExpand(state, W, H, false); }
void BM_LaplacianStep24MP(benchmark::State& state) {
  const std::vector<WorkPixel> src = level(W, H);
  const LevelDims d = levelSize(W, H, 1);
  std::vector<WorkPixel> g(src.size()), next(static_cast<size_t>(d.width) * d.height);
  for (auto _ : state) {
    state.PauseTiming();
    g = src;
    state.ResumeTiming();
    laplacianStep(g.data(), W, H, next.data(), false);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(W) * H);
}
// The direct 5 x 5 form, for comparison (on a quarter of the area).
void BM_ReduceLevelDirect6MP(benchmark::State& state) { runReduce(state, W / 2, H / 2, true); }
void BM_ExpandLevelDirect6MP(benchmark::State& state) { runExpand(state, W / 2, H / 2, true); }

}  // namespace

// The filters split their rows over the cores: pixels per second of wall
// time is the figure that counts.
BENCHMARK(BM_ReduceLevel24MP)->ArgName("wrap")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandLevel24MP)->ArgName("wrap")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaplacianStep24MP)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceLevelDirect6MP)->ArgName("wrap")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandLevelDirect6MP)->ArgName("wrap")->Arg(0)->Unit(benchmark::kMillisecond);
