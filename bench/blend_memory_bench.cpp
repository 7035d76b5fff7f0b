// Speed and memory of fuseImages, and the speed of noise reduction. For each image count the level files of
// that many synthetic pictures are written once (as the analysis pass
// writes them); the benchmark then times the fusion and, in a child
// process, measures how far the fusion raises the peak resident memory.
// The peak must not grow with the number of images beyond one band of
// 25 rows per image.
//
// BLEND_BENCH_WIDTH / BLEND_BENCH_HEIGHT change the canvas (default
// 1536 x 1024; 6000 x 4000 is a 24-megapixel camera frame).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/temp_files.h"
#include "engine/fusion/blend.h"
#include "engine/fusion/image_list.h"
#include "engine/fusion/noise_reduction.h"

#include "tests/engine/blend_fixture.h"

namespace {

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

const int kWidth = envInt("BLEND_BENCH_WIDTH", 1536);
const int kHeight = envInt("BLEND_BENCH_HEIGHT", 1024);
constexpr int kLevels = 6;

// A textured picture: gradients plus a hashed pattern, different per image.
std::vector<WorkPixel> picture(int seed) {
  std::vector<WorkPixel> px(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint32_t h = static_cast<uint32_t>(x * 73856093) ^ static_cast<uint32_t>(y * 19349663) ^
                   static_cast<uint32_t>(seed * 83492791);
      h = (h ^ (h >> 13)) * 0x5bd1e995u;
      const int texture = static_cast<int>(h >> 22);  // 0..1023
      const int base = 1000 + seed * 900 + x * 4000 / kWidth + y * 3000 / kHeight;
      px[static_cast<size_t>(y) * kWidth + x] =
          WorkPixel{static_cast<int16_t>(base + texture), static_cast<int16_t>(base + texture / 2),
                    static_cast<int16_t>(base / 2 + texture), ALPHA_OPAQUE};
    }
  return px;
}

class BenchFolder {
 public:
  BenchFolder() {
    char name[] = "/tmp/orvane-blend-bench-XXXXXX";
    path_ = mkdtemp(name);
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~BenchFolder() {
    // Level files live in the engine's folder below ours.
    const std::string engineDir = getTempDir();
    for (const std::string& f : blendfixture::filesIn(engineDir)) std::remove((engineDir + f).c_str());
    rmdir(engineDir.c_str());
    std::remove((path_ + "/out.tif").c_str());
    rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

BenchFolder& folder() {
  static BenchFolder f;
  return f;
}

// The fusion settings of every benchmark: the canvas, 8-bit result, equal
// contrast and exposure weights.
const FusionSettings& benchSettings() {
  static const FusionSettings settings = [] {
    FusionSettings s;
    s.canvas = Region{0, 0, kWidth, kHeight};
    s.outputBits = 8;
    s.outputName = folder().path() + "/out.tif";
    for (IterationSettings& it : s.iteration) it = {0.5f, 0.5f, 0.0f, COMBINE_AVERAGE};
    return s;
  }();
  return settings;
}

// The list of the first n images, analysing any not yet written.
ImageList imagesFor(int n) {
  static int analysed = 0;
  const FusionSettings& settings = benchSettings();
  const ExposureTables tables = buildExposureTables(settings.gamma, settings.curve);
  ImageList list = createImageList(n);
  for (int i = 0; i < n; ++i) {
    const std::string name = folder().path() + "/img" + std::to_string(i) + ".tif";
    addImage(list, name, KIND_INPUT, SCALE_FULL);
    if (i >= analysed) {
      blendfixture::analyzeSynthetic(settings, tables, name, picture(i), kWidth, kHeight,
                                     kLevels);
      analysed = i + 1;
    }
  }
  return list;
}

// Runs f with the engine's console output thrown away.
template <typename F>
void quietly(F f) {
  std::fflush(stdout);
  const int saved = dup(1);
  const int devnull = open("/dev/null", O_WRONLY);
  dup2(devnull, 1);
  close(devnull);
  f();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
}

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

struct PeakGrowth {
  long residentKb = -1;   // all resident pages, file mappings included
  long anonymousKb = -1;  // heap and other private memory only
};

// Memory added by one fusion, measured in a child so that earlier runs do
// not hide it. libtiff maps the level files it reads; those pages count as
// resident but are page cache that the kernel can drop at any time, so the
// anonymous peak (sampled every millisecond) is the figure that matters.
PeakGrowth fusionPeakGrowth(const ImageList& list, int mode) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    malloc_trim(0);  // hand back what earlier runs freed, so new blocks show
    std::ofstream("/proc/self/clear_refs") << "5";  // reset the peak
    const long rssBefore = statusKb("VmRSS");
    const long anonBefore = statusKb("RssAnon");
    std::atomic<bool> done{false};
    std::atomic<long> anonPeak{anonBefore};
    std::thread sampler([&] {
      while (!done) {
        const long now = statusKb("RssAnon");
        if (now > anonPeak) anonPeak = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    quietly([&] {
      fuseImages(benchSettings(), list, kLevels, 0.5f, 0.5f, 0.0f, mode,
                 benchSettings().outputName, false);
    });
    done = true;
    sampler.join();
    PeakGrowth g;
    g.residentKb = statusKb("VmHWM") - rssBefore;
    g.anonymousKb = anonPeak - anonBefore;
    (void)!write(fds[1], &g, sizeof g);
    _exit(0);
  }
  close(fds[1]);
  PeakGrowth g;
  if (read(fds[0], &g, sizeof g) != sizeof g) g = PeakGrowth{};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return g;
}

void runFusion(benchmark::State& state, int mode) {
  const int n = static_cast<int>(state.range(0));
  const ImageList list = imagesFor(n);
  for (auto _ : state)
    quietly([&] {
      fuseImages(benchSettings(), list, kLevels, 0.5f, 0.5f, 0.0f, mode,
                 benchSettings().outputName, false);
    });
  const double canvasMb = double(kWidth) * kHeight * 8 / (1024.0 * 1024.0);
  state.counters["images"] = n;
  state.counters["canvas_MB"] = canvasMb;
  const PeakGrowth peak = fusionPeakGrowth(list, mode);
  state.counters["peak_anon_MB"] = peak.anonymousKb / 1024.0;
  state.counters["peak_rss_MB"] = peak.residentKb / 1024.0;
  state.counters["band_MB_per_image"] = double(BLEND_BAND_ROWS) * kWidth * 10 / (1024.0 * 1024.0);
  state.counters["Mpixel_images_per_s"] = benchmark::Counter(
      double(kWidth) * kHeight * n / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FuseAverage(benchmark::State& state) { runFusion(state, COMBINE_AVERAGE); }
void BM_FuseMaximum(benchmark::State& state) { runFusion(state, COMBINE_MAXIMUM); }

// Noise reduction of the finished canvas (three levels, radius 2).
void BM_ReduceNoise(benchmark::State& state) {
  NoiseSettings noise;
  noise.lumaLevels = 2;
  noise.colorLevels = 3;
  noise.radius = 2;
  const std::vector<WorkPixel> source = picture(0);
  std::vector<WorkPixel> image;
  for (auto _ : state) {
    state.PauseTiming();
    image = source;
    state.ResumeTiming();
    quietly([&] {
      reduceNoise(image.data(), kWidth, kHeight, 0.3f, 0.3f, noise, PyramidSettings{}, 0, 0);
    });
  }
  state.counters["Mpixel_per_s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReduceNoise)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_FuseAverage)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(10)->Arg(16)->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_FuseMaximum)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
