#include "engine/fusion/alignment.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/console.h"
#include "engine/base/diagnostics.h"
#include "engine/base/elapsed.h"
#include "engine/base/ordered_tasks.h"
#include "engine/base/parallel_rows.h"
#include "engine/base/run_folder.h"
#include "engine/base/thread_budget.h"
#include "engine/base/tracked_alloc.h"
#include "engine/fusion/canvas_read.h"
#include "engine/imaging/common_cover.h"
#include "engine/imaging/registration.h"
#include "engine/imaging/warp.h"

namespace {

// One photograph of the run: the entry read for registration (the input
// itself, not a bracketing copy) and every entry made from it.
struct Shot {
  int readEntry = -1;
  std::vector<int> entries;
};

std::vector<Shot> shotsOf(const ImageList& list) {
  std::vector<Shot> shots;
  for (int k = 0; k < list.count(); ++k) {
    const int s = list[k].shot;
    if (s < 0) continue;
    if (static_cast<size_t>(s) >= shots.size()) shots.resize(static_cast<size_t>(s) + 1);
    Shot& shot = shots[static_cast<size_t>(s)];
    shot.entries.push_back(k);
    if (shot.readEntry < 0 || list[k].kind == KIND_INPUT) shot.readEntry = k;
  }
  shots.erase(std::remove_if(shots.begin(), shots.end(),
                             [](const Shot& s) { return s.entries.empty(); }),
              shots.end());
  return shots;
}

// A buffer of one canvas of working pixels.
class CanvasBuffer {
 public:
  explicit CanvasBuffer(size_t pixels)
      : pixels_(static_cast<WorkPixel*>(trackedAlloc(pixels * sizeof(WorkPixel)))) {}
  ~CanvasBuffer() { trackedFree(pixels_); }
  CanvasBuffer(const CanvasBuffer&) = delete;
  CanvasBuffer& operator=(const CanvasBuffer&) = delete;
  WorkPixel* get() const { return pixels_; }

 private:
  WorkPixel* pixels_;
};

// Frames are registered several at a time when that keeps the step within
// what the analysis after it takes: each worker holds a frame (8 bytes a
// canvas pixel) and the registration's working copies (about 64 bytes a
// pixel of the finest copy it refines on); the analysis holds about 14
// bytes a canvas pixel per worker, and may take one frame more here.
int alignmentWorkers(const Region& canvas, int frames, int64_t refinePixelLimit) {
  const double pixels = static_cast<double>(canvas.width) * static_cast<double>(canvas.height);
  const double refined = std::min(pixels, static_cast<double>(refinePixelLimit));
  const double perWorker = 8 * pixels + 64 * refined;
  const int cores = rowRangeThreads();
  const double analysis =
      std::min(static_cast<double>(cores), 1 + parallelMemoryBudget() / (14 * pixels + 1)) *
      14 * pixels;
  const int affordable = static_cast<int>((analysis + 8 * pixels) / perWorker);
  return std::max(1, std::min({cores, frames, affordable}));
}

void printTransform(const FrameTransform& t, int verbosity) {
  if (verbosity > 0)
    consolePrintf(" shift=%.2f,%.2f rotation=%.3f scale=%.5f", t.shiftX, t.shiftY,
                  t.rotationDegrees, t.scale);
  consolePrintf("\n");
}

}  // namespace

std::optional<Region> alignImages(const FusionSettings& settings, ImageList& list) {
  if (!settings.align.enabled) return std::nullopt;
  const std::vector<Shot> shots = shotsOf(list);
  const Region& canvas = settings.canvas;
  const Region whole{0, 0, canvas.width, canvas.height};
  if (shots.size() < 2) return settings.align.cropToCommonArea ? std::optional(whole) : std::nullopt;

  const long start = clockTicks();
  const size_t pixelCount = static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height);
  const int frames = static_cast<int>(shots.size());
  const int middle = frames / 2;
  const int verbosity = settings.diagnostics.verbosity;
  RegistrationOptions options;
  options.model = settings.align.model;

  std::vector<FrameTransform> found(shots.size(), identityTransform());
  // Where each frame lies on the canvas: a smaller frame covers less.
  std::vector<Region> places(shots.size(), whole);
  {
    // The registrar keeps reduced copies of the reference only.
    std::optional<FrameRegistrar> registrar;
    {
      CanvasBuffer reference(pixelCount);
      places[static_cast<size_t>(middle)] =
          readOntoCanvas(settings, list[shots[static_cast<size_t>(middle)].readEntry], reference.get());
      registrar.emplace(WorkImageView{reference.get(), canvas.width, canvas.height, false}, options);
    }
    const int workers = alignmentWorkers(canvas, frames - 1, options.refinePixelLimit);
    std::vector<std::unique_ptr<CanvasBuffer>> buffers;
    for (int w = 0; w < workers; ++w) buffers.push_back(std::make_unique<CanvasBuffer>(pixelCount));

    runTasksInOrder(frames, workers, [&](int k, int worker) {
      const ImageEntry& entry = list[shots[static_cast<size_t>(k)].readEntry];
      consolePrintf("Aligning %s...", shownTempName(entry.name).c_str());
      if (k == middle) {
        printTransform(found[static_cast<size_t>(k)], verbosity);
        return;
      }
      FrameTransform t = identityTransform();
      t.registered = false;
      if (registrar->usable()) {
        WorkPixel* frame = buffers[static_cast<size_t>(worker)]->get();
        places[static_cast<size_t>(k)] = readOntoCanvas(settings, entry, frame);
        t = registrar->registerFrame({frame, canvas.width, canvas.height, false});
      }
      if (!t.registered) {
        consolePrintf("\nWarning: Cannot align %s, using it as shot\n",
                      shownTempName(entry.name).c_str());
        found[static_cast<size_t>(k)] = t;  // the identity, marked not registered
        return;
      }
      found[static_cast<size_t>(k)] = t;
      printTransform(t, verbosity);
    });
  }

  std::vector<CoveringFrame> covering;
  for (size_t k = 0; k < shots.size(); ++k) {
    const Region& place = places[k];
    covering.push_back({found[k], place.width, place.height, place.x, place.y});
    if (static_cast<int>(k) == middle || !found[k].registered) continue;
    for (int e : shots[k].entries) list[e].alignment = found[k];
  }
  printElapsed("Align images", start, clockTicks());
  if (!settings.align.cropToCommonArea) return std::nullopt;
  Region crop = commonCoverRegion(covering, canvas.width, canvas.height);
  // Nothing is covered by every frame: the result keeps the whole canvas.
  if (crop.width <= 0 || crop.height <= 0) crop = whole;
  return crop;
}

AlignedFrameResampler::AlignedFrameResampler(size_t canvasPixels)
    : spare_(static_cast<WorkPixel*>(trackedAlloc(canvasPixels * sizeof(WorkPixel)))) {}

AlignedFrameResampler::~AlignedFrameResampler() { trackedFree(spare_); }

void AlignedFrameResampler::resample(WorkPixel* pixels, const Region& canvas,
                                     const FrameTransform& t) {
  const std::lock_guard<std::mutex> hold(lock_);
  const long start = clockTicks();
  warpFrame({pixels, canvas.width, canvas.height, false}, t, spare_, canvas.width, canvas.height,
            WarpFilter::bicubic);
  std::copy_n(spare_, static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height),
              pixels);
  printElapsed("Resample aligned frame", start, clockTicks());
}

void packCrop(WorkPixel* pixels, int width, const Region& crop) {
  const size_t rowBytes = static_cast<size_t>(crop.width) * sizeof(WorkPixel);
  for (int y = 0; y < crop.height; ++y) {
    const WorkPixel* from = pixels + (static_cast<size_t>(crop.y) + static_cast<size_t>(y)) *
                                         static_cast<size_t>(width) +
                            static_cast<size_t>(crop.x);
    // Rows move towards the start, never past a row still to be read.
    std::memmove(pixels + static_cast<size_t>(y) * static_cast<size_t>(crop.width), from,
                 rowBytes);
  }
}
