// Throughput of the per-pixel layout conversions and of writing and
// reading working-pixel TIFF files, on a 24-megapixel frame (6000x4000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/temp_files.h"
#include "engine/imaging/pixel_convert.h"
#include "engine/imaging/ycc.h"
#include "engine/io/tiff_io.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr size_t kPixels = size_t{kWidth} * kHeight;

// Deterministic test pattern. Every channel is reduced modulo 16384, so values stay in 0..16383,
// and the work runs in size_t so that x * y cannot overflow.
std::vector<WorkPixel> sampleFrame() {
  std::vector<WorkPixel> pixels(kPixels);
  for (size_t i = 0; i < kPixels; ++i) {
    const size_t x = i % kWidth, y = i / kWidth;
    pixels[i] = WorkPixel{static_cast<int16_t>((x * 3 + y) % 16384),
                          static_cast<int16_t>((x + y * 5) % 16384),
                          static_cast<int16_t>((x * y) % 16384), ALPHA_OPAQUE};
  }
  return pixels;
}

// Widening in place: 8-bit RGB file rows into working pixels.
void BM_ConvertRgb8ToWork(benchmark::State& state) {
  std::vector<WorkPixel> buffer(kPixels);
  // The packed 3-byte RGB input fills the start of the same buffer that then receives the working
  // pixels, so the conversion widens in place.
  auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
  for (auto _ : state) {
    // The input bytes are restored outside the timed span because each in-place conversion
    // overwrites them.
    state.PauseTiming();
    for (size_t i = 0; i < kPixels * 3; ++i) bytes[i] = static_cast<uint8_t>(i * 31);
    state.ResumeTiming();
    convertPixels(bytes, 3, kWidth, kHeight, bytes, 8, 64, 1);
    benchmark::DoNotOptimize(bytes);
  }
  // Items are pixels, so the report shows pixels per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

// Narrowing: working pixels to 8-bit RGBA output, row by row as the
// TIFF writer does it.
void BM_ConvertWorkToRgba8ByRows(benchmark::State& state) {
  const std::vector<WorkPixel> frame = sampleFrame();
  // A single row buffer is reused; copying each row in is timed as part of the conversion.
  std::vector<WorkPixel> row(kWidth);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      std::copy_n(frame.begin() + static_cast<ptrdiff_t>(y) * kWidth, kWidth, row.begin());
      convertPixels(row.data(), 8, kWidth, 1, row.data(), 4, 64, 2);
    }
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

void BM_RgbToYccAndBack(benchmark::State& state) {
  std::vector<WorkPixel> frame = sampleFrame();
  for (auto _ : state) {
    // Both directions convert in place on the same buffer, and the timing covers the pair.
    rgbToYcc(frame.data(), kWidth, kHeight, 0);
    yccToRgb(frame.data(), kWidth, kHeight, 0);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

// A Laplacian level file (+8192 offset) written and read back, with the
// compression given as argument (1 none, 5 LZW, 32946 Deflate).
void BM_LaplacianFileRoundTrip(benchmark::State& state) {
  silenceTiffWarnings();
  TiffWriteSettings settings;
  settings.compression = static_cast<int>(state.range(0));
  const std::vector<WorkPixel> frame = sampleFrame();
  std::vector<WorkPixel> back(kPixels);
  // The process id in the name keeps concurrent runs from sharing a file in the engine's temporary
  // folder.
  const std::string path = getTempDir() + "bench_level_" + std::to_string(getpid()) + ".tif";
  const Region place{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    writeTiffImage(path, frame.data(), kWidth, kHeight, 8, 8, 1, 0, 0, &place, settings);
    readTiffImage(path, back.data(), nullptr, nullptr);
    benchmark::DoNotOptimize(back.data());
  }
  // Removed after the loop, as every iteration overwrites the same file.
  std::remove(path.c_str());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

}  // namespace

BENCHMARK(BM_ConvertRgb8ToWork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWorkToRgba8ByRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbToYccAndBack)->Unit(benchmark::kMillisecond);
// Each compression value runs exactly once because a single round trip of 24 megapixels is already
// long.
BENCHMARK(BM_LaplacianFileRoundTrip)->Arg(1)->Arg(5)->Arg(32946)->Unit(benchmark::kMillisecond)->Iterations(1);
