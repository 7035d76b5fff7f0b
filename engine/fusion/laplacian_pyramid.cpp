// Building one image's Laplacian pyramid level by level, the level files,
// and collapsing a pyramid held in memory.
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/base/diagnostics.h"
#include "engine/base/elapsed.h"
#include "engine/base/fatal_error.h"
#include "engine/base/first_error.h"
#include "engine/base/parallel_rows.h"
#include "engine/base/temp_files.h"
#include "engine/base/tracked_alloc.h"
#include "engine/fusion/laplacian_pyramid.h"
#include "engine/imaging/pixel_convert.h"
#include "engine/io/tiff_io.h"

void laplacianStep(WorkPixel* gaussian, int width, int height, WorkPixel* next, bool wrap360) {
  reduceLevel(gaussian, width, height, next, wrap360);
  expandLevel(next, width, height, gaussian, PIXELS_SUBTRACT, wrap360);
}

namespace {

// Writes one level file at a time while the caller goes on: the next
// level's filters and the weight maps overlap with the disk writes of a
// large level. With
// -dm or a TIFF debug log the writes stay in the calling thread, so every
// traced line keeps its place.
class LevelWriter {
 public:
  explicit LevelWriter(const TiffWriteSettings& files)
      : files_(files),
        background_(!memoryTraceOn() && !tiffDebugLogEnabled() && workSplittingAllowed() &&
                    rowRangeThreads() > 1) {}
  // Waits for a write still running (an error already on its way is not
  // replaced by the writer's own).
  ~LevelWriter() { join(); }
  LevelWriter(const LevelWriter&) = delete;
  LevelWriter& operator=(const LevelWriter&) = delete;

  bool background() const { return background_; }
  // The buffer being written, or null.
  const WorkPixel* busy() const { return busy_; }

  void start(const std::string& path, const WorkPixel* pixels, int width, int height) {
    wait();
    // A small level is written at once: a thread would cost more than it saves.
    constexpr size_t kLargeLevel = size_t{1} << 18;
    if (!background_ || static_cast<size_t>(width) * static_cast<size_t>(height) < kLargeLevel) {
      writeLaplacianLevel(path, pixels, width, height, files_);
      return;
    }
    try {
      thread_ = std::thread([this, path, pixels, width, height] {
        error_.run([&] { writeLaplacianLevel(path, pixels, width, height, files_); });
      });
      busy_ = pixels;
    } catch (const std::system_error&) {
      // No thread to be had (a memory or process limit): written here.
      writeLaplacianLevel(path, pixels, width, height, files_);
    }
  }

  // Waits for the write in progress; an error it met is thrown here.
  void wait() {
    join();
    error_.rethrowIfAny();
  }

 private:
  void join() {
    if (thread_.joinable()) thread_.join();
    busy_ = nullptr;
  }

  const TiffWriteSettings files_;
  bool background_;
  std::thread thread_;
  FirstError error_;
  const WorkPixel* busy_ = nullptr;
};

}  // namespace

void buildLaplacianPyramid(const std::string& imageName, WorkPixel* level0, int width,
                           int height, int levels, const PyramidLevelHooks& hooks,
                           const PyramidSettings& settings) {
  LevelWriter writer(settings.files);
  // The level-0 buffer and spares of level-1 size, which every coarser
  // level also fits into: two take turns as Gaussian level and successor,
  // a third (with background writes) holds the level being written.
  const LevelDims first = levelSize(width, height, 1);
  const size_t spareBytes =
      static_cast<size_t>(first.width) * static_cast<size_t>(first.height) * sizeof(WorkPixel);
  const bool toFiles = !hooks.keepLevel;
  const int spares = levels > 1 ? (toFiles && writer.background() && levels > 2 ? 2 : 1) : 0;
  std::vector<WorkPixel*> buffers{level0};
  for (int i = 0; i < spares; ++i)
    buffers.push_back(static_cast<WorkPixel*>(trackedAlloc(spareBytes)));
  WorkPixel* gaussian = level0;
  WorkPixel* next = spares > 0 ? buffers[1] : nullptr;
  LevelDims dims{width, height};
  for (int l = 0; l < levels; ++l) {
    if (hooks.onGaussian) hooks.onGaussian(l, gaussian, dims.width, dims.height);
    if (l < levels - 1) {
      long start = clockTicks();
      reduceLevel(gaussian, dims.width, dims.height, next, settings.wrap360);
      long end = clockTicks();
      printElapsed("reduce", start, end);
      start = end;
      expandLevel(next, dims.width, dims.height, gaussian, PIXELS_SUBTRACT, settings.wrap360);
      printElapsed("expand", start, clockTicks());
    }
    const long start = clockTicks();
    if (toFiles)
      writer.start(laplacianLevelName(imageName, l), gaussian, dims.width, dims.height);
    else
      hooks.keepLevel(l, gaussian, dims.width, dims.height);
    printElapsed("write laplacian", start, clockTicks());
    if (hooks.onLaplacian) hooks.onLaplacian(l, gaussian, dims.width, dims.height);
    // The successor becomes the Gaussian level; its successor goes into a
    // buffer that is neither that level nor the one being written.
    gaussian = next;
    next = nullptr;
    for (WorkPixel* buffer : buffers)
      if (next == nullptr && buffer != gaussian && buffer != writer.busy()) next = buffer;
    dims = levelSize(dims.width, dims.height, 1);
  }
  writer.wait();
  for (size_t i = 1; i < buffers.size(); ++i) trackedFree(buffers[i]);
}

std::string laplacianLevelName(const std::string& imageName, int level) {
  return makeTempName(imageName, "l", level);
}

void writeLaplacianLevel(const std::string& path, const WorkPixel* pixels, int width,
                         int height, const TiffWriteSettings& settings) {
  writeTemporaryTiffImage(path, pixels, width, height, LAYOUT_WORK, LAYOUT_WORK, 1, 0, 0,
                          settings);
}

void readLaplacianLevel(const std::string& path, WorkPixel* pixels, int width, int height) {
  TIFF* handle = openTrackedTiff(path, "r");
  const Region stored = readRegion(handle);
  if (stored.width != width || stored.height != height ||
      tiffPixelBytes(handle) != LAYOUT_WORK) {
    closeTrackedTiff(handle);
    fatalError("Unexpected size or layout of pyramid level " + path);
  }
  for (int y = 0; y < height; ++y) {
    WorkPixel* row = pixels + static_cast<size_t>(y) * width;
    readScanlineOrFail(handle, row, static_cast<uint32_t>(y));
    offsetSigned(row, width, 1, row, -1);
  }
  closeTrackedTiff(handle);
}

void collapsePyramid(WorkPixel* const* levels, int count, int width, int height, bool wrap360) {
  for (int l = count - 2; l >= 0; --l) {
    const LevelDims dims = levelSize(width, height, l);
    expandLevel(levels[l + 1], dims.width, dims.height, levels[l], PIXELS_ADD, wrap360);
  }
}
