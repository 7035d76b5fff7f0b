#include "engine/fusion/focus_weights.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/elapsed.h"
#include "engine/base/fatal_error.h"
#include "engine/base/file_utils.h"
#include "engine/base/parallel_rows.h"
#include "engine/base/run_temp_files.h"
#include "engine/base/temp_files.h"
#include "engine/base/tracked_alloc.h"
#include "engine/base/vector_kernel.h"
#include "engine/imaging/focus_measure.h"
#include "engine/imaging/guided_filter.h"
#include "engine/imaging/plane_expand.h"
#include "engine/imaging/pyramid_filters.h"

namespace {

constexpr uint32_t kFullWeight = 65535;

size_t pixelsOf(LevelDims d) {
  return static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
}

// Windows that grow with the picture: a blur disc of a few pixels on a
// small frame covers tens on a large one. The measure's window must reach
// across the blur of an edge, so that the sharp copy of the edge wins the
// whole of its blurred copy's area.
int measureRadiusFor(int width, int height) {
  return std::clamp(std::min(width, height) / 80, 3, 24);
}
int guideRadiusFor(int width, int height) { return std::clamp(std::min(width, height) / 100, 2, 16); }

// The grey of count pixels (luma in YCC), kNoGrey where uncovered.
VECTOR_KERNEL void greyOf(const WorkPixel* pixels, int count, bool ycc, uint16_t* grey) {
  auto limited = [](int v) { return static_cast<uint16_t>(std::clamp(v, 0, WORK_MAX)); };
  if (ycc) {
    for (int x = 0; x < count; ++x)
      grey[x] = pixels[x].a == 0 ? kNoGrey : limited(pixels[x].g);
    return;
  }
  for (int x = 0; x < count; ++x) {
    const WorkPixel p = pixels[x];
    grey[x] = p.a == 0 ? kNoGrey : limited((30 * p.r + 59 * p.g + 11 * p.b) / 100);
  }
}

// A frame's focus file: the block energy (int64) on the decision's level,
// then the blocks' grey (uint16).
size_t focusFileBytes(size_t blocks) { return blocks * (sizeof(int64_t) + sizeof(uint16_t)); }

void readFocusFile(const std::string& imageName, size_t blocks, int64_t* energy, uint16_t* grey) {
  std::vector<unsigned char> bytes(focusFileBytes(blocks));
  readWholeFile(focusFileName(imageName), bytes.data(), bytes.size());
  std::memcpy(energy, bytes.data(), blocks * sizeof(int64_t));
  std::memcpy(grey, bytes.data() + blocks * sizeof(int64_t), blocks * sizeof(uint16_t));
}

}  // namespace

// Pixels of the largest level the decision is made on (512 x 512).
constexpr double kDecisionPixels = 1 << 18;

int focusLevel(int canvasWidth, int canvasHeight, int levels) {
  int level = 0;
  while (level + 1 < levels &&
         static_cast<double>(pixelsOf(levelSize(canvasWidth, canvasHeight, level))) > kDecisionPixels)
    ++level;
  return level;
}

std::string focusFileName(const std::string& imageName) { return makeTempName(imageName, "f", 0); }

void writeFocusFile(const std::string& imageName, const WorkPixel* level, int width, int height,
                    int levels, int colorspace) {
  const LevelDims grid = levelSize(width, height, focusLevel(width, height, levels));
  const size_t blocks = pixelsOf(grid);
  std::vector<unsigned char> bytes(focusFileBytes(blocks));
  std::vector<int64_t> energy(blocks);
  std::vector<uint16_t> grey(blocks);
  const GreyRow greyRow = [&](int y, uint16_t* row) {
    greyOf(level + static_cast<size_t>(y) * static_cast<size_t>(width), width, colorspace == 1,
           row);
  };
  blockEnergy(greyRow, width, height, focusLevel(width, height, levels), energy.data(), grey.data());
  std::memcpy(bytes.data(), energy.data(), blocks * sizeof(int64_t));
  std::memcpy(bytes.data() + blocks * sizeof(int64_t), grey.data(), blocks * sizeof(uint16_t));
  writeWholeFile(focusFileName(imageName), bytes.data(), bytes.size());
}

FocusWeights::FocusWeights(const ImageList& list, int width, int height, int levels, bool wrap360,
                           const FocusTuning& tuning)
    : width_(width), height_(height), levels_(levels), frames_(list.count()), wrap360_(wrap360),
      base_(focusLevel(width, height, levels)), baseDims_(levelSize(width, height, base_)) {
  // The file: the decision's level and the coarser ones as weights, then
  // the decision's level as a plane the finer levels are enlarged from.
  size_t offset = 0;
  levelOffset_.assign(static_cast<size_t>(levels), 0);
  for (int l = base_; l < levels; ++l) {
    levelOffset_[static_cast<size_t>(l)] = offset;
    offset += pixelsOf(levelSize(width, height, l)) * sizeof(uint16_t);
  }
  planeOffset_ = offset;
  fileBytes_ = offset + pixelsOf(baseDims_) * sizeof(int16_t);
  if (frames_ > 65536) fatalError("Too many frames for a focus stack");
  paths_.resize(static_cast<size_t>(frames_));
  files_.assign(static_cast<size_t>(frames_), -1);
  const long start = clockTicks();
  decide(list, tuning.measureRadius > 0 ? tuning.measureRadius
                                        : measureRadiusFor(baseDims_.width, baseDims_.height));
  const long decided = clockTicks();
  printElapsed("Focus decision", start, decided);
  const int guideRadius = tuning.guideRadius > 0
                              ? tuning.guideRadius
                              : guideRadiusFor(baseDims_.width, baseDims_.height);
  // Frames are independent here: each keeps to one core.
  forRowRanges(frames_, pixelsOf(baseDims_) * 64, [&](int first, int end) {
    const SingleThreadScope oneCore;
    FrameScratch scratch;
    for (int k = first; k < end; ++k)
      writeFrameWeights(k, list[k].name, guideRadius, tuning.epsilon, wrap360, scratch);
  });
  printElapsed("Focus weights", decided, clockTicks());
  guide_ = {};
}

FocusWeights::~FocusWeights() {
  for (size_t k = 0; k < files_.size(); ++k) {
    if (files_[k] < 0) continue;
    close(files_[k]);
    std::remove(paths_[k].c_str());
    releaseTempFile(paths_[k]);
  }
}

// The running largest measure and its frame; strictly larger wins, so the
// first frame keeps a tie and the order of the frames alone decides.
void FocusWeights::decide(const ImageList& list, int radius) {
  const size_t pixels = pixelsOf(baseDims_);
  const int width = baseDims_.width, height = baseDims_.height;
  decision_.assign(pixels, 0);
  guide_.assign(pixels, kNoGrey);
  std::vector<float> best(pixels, -1.0f), narrow(pixels), wide(pixels);
  std::vector<int64_t> energy(pixels);
  std::vector<uint16_t> grey(pixels);
  // The mean energy in a window plus that in a window four times as wide:
  // where a frame is flat but another shows the faint blur disc of an
  // edge nearby, the frame that holds the sharp edge wins through the
  // wide window; where a frame holds detail of its own, the narrow one
  // decides. The energy is taken on the full-size grey and summed over
  // the decision level's blocks.
  const int wideRadius = 4 * radius;
  const float narrowArea = static_cast<float>((2 * radius + 1) * (2 * radius + 1));
  const float wideArea = static_cast<float>((2 * wideRadius + 1) * (2 * wideRadius + 1));
  for (int k = 0; k < frames_; ++k) {
    readFocusFile(list[k].name, pixels, energy.data(), grey.data());
    windowSums(energy.data(), width, height, radius, narrow.data());
    windowSums(energy.data(), width, height, wideRadius, wide.data());
    const auto index = static_cast<uint16_t>(k);
    forRowRanges(height, static_cast<size_t>(width), [&](int begin, int end) {
      const size_t last = static_cast<size_t>(end) * static_cast<size_t>(width);
      for (size_t i = static_cast<size_t>(begin) * static_cast<size_t>(width); i < last; ++i) {
        if (grey[i] == kNoGrey) continue;
        const float measure = narrow[i] / narrowArea + wide[i] / wideArea;
        if (measure > best[i]) {
          best[i] = measure;
          decision_[i] = index;
          guide_[i] = grey[i];
        }
      }
    });
  }
}

void FocusWeights::writeFrameWeights(int image, const std::string& name, int guideRadius,
                                     double epsilon, bool wrap360, FrameScratch& scratch) {
  const size_t pixels = pixelsOf(baseDims_);
  const int width = baseDims_.width;
  const auto index = static_cast<uint16_t>(image);
  if (std::find(decision_.begin(), decision_.end(), index) == decision_.end()) return;
  std::vector<uint16_t>& share = scratch.share;
  share.resize(pixels);
  for (size_t i = 0; i < pixels; ++i) share[i] = decision_[i] == index ? kFullWeight : 0;
  GuidedFilterParams params;
  params.radius = guideRadius;
  params.epsilon = epsilon;
  params.wrapColumns = wrap360;
  const GuideRow guideRow = [this, width](int y, int32_t* out) {
    const uint16_t* row = guide_.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) out[x] = row[x] == kNoGrey ? -1 : row[x];
  };
  guidedFilter(guideRow, share.data(), width, baseDims_.height, params);

  // The share as a pyramid level (weights on the 14-bit scale in r); the
  // sharpest frame keeps a weight above 0, so no pixel falls back to an
  // equal blend of every frame.
  std::vector<WorkPixel>& base = scratch.base;
  std::vector<int16_t>& plane = scratch.plane;
  base.resize(pixels);
  plane.resize(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const bool covered = guide_[i] != kNoGrey;
    const int w = std::max<int>(share[i] >> 2, decision_[i] == index ? 1 : 0);
    base[i] = WorkPixel{static_cast<int16_t>(covered ? w : 0), 0, 0,
                        static_cast<int16_t>(covered ? ALPHA_OPAQUE : 0)};
    plane[i] = covered ? static_cast<int16_t>(w) : kNoValue;
  }
  std::vector<uint16_t>& file = scratch.file;
  file.resize(fileBytes_ / sizeof(uint16_t));
  auto store = [&](const std::vector<WorkPixel>& level, int l) {
    uint16_t* out = file.data() + levelOffset_[static_cast<size_t>(l)] / sizeof(uint16_t);
    const size_t count = pixelsOf(levelSize(width_, height_, l));
    for (size_t i = 0; i < count; ++i)
      out[i] = static_cast<uint16_t>(std::max<int>(level[i].r, 0) << 2);
  };
  // Coarser levels reduced as the pictures' levels are; finer ones are
  // enlarged from the plane when the blend asks for their rows.
  std::vector<WorkPixel>& level = scratch.level;
  std::vector<WorkPixel>& other = scratch.other;
  level = base;
  for (int l = base_; l < levels_; ++l) {
    store(level, l);
    if (l + 1 == levels_) break;
    const LevelDims dims = levelSize(width_, height_, l);
    other.resize(pixelsOf(levelSize(width_, height_, l + 1)));
    reduceLevel(level.data(), dims.width, dims.height, other.data(), wrap360);
    level.swap(other);
  }
  std::copy(plane.begin(), plane.end(),
            reinterpret_cast<int16_t*>(file.data() + planeOffset_ / sizeof(uint16_t)));
  const std::string path = makeTempName(name, "w", 0);
  registerTempFile(path);
  writeWholeFile(path, file.data(), fileBytes_);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fatalError("Cannot open file " + path);
  paths_[static_cast<size_t>(image)] = path;
  files_[static_cast<size_t>(image)] = fd;
}

void FocusWeights::apply(int image, int level, int first, int rows, uint16_t* weights) const {
  const LevelDims dims = levelSize(width_, height_, level);
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(dims.width);
  const int fd = files_[static_cast<size_t>(image)];
  if (fd < 0) {
    std::fill_n(weights, count, 0);
    return;
  }
  if (rows <= 0) return;
  const std::string& path = paths_[static_cast<size_t>(image)];
  if (level >= base_) {
    const size_t offset = levelOffset_[static_cast<size_t>(level)] +
                          static_cast<size_t>(first) * static_cast<size_t>(dims.width) * sizeof(uint16_t);
    readFileAt(fd, path, weights, count * sizeof(uint16_t), offset);
    return;
  }
  // The rows each level down to this one needs, from the decision's level.
  std::vector<RowSpan> spans(static_cast<size_t>(base_ + 1));
  spans[static_cast<size_t>(level)] = {first, rows};
  for (int l = level + 1; l <= base_; ++l) {
    const RowSpan finer = spans[static_cast<size_t>(l - 1)];
    spans[static_cast<size_t>(l)] = coarseRowsFor(finer.first, finer.first + finer.count,
                                                  levelSize(width_, height_, l - 1).height);
  }
  // Rows of two neighbouring levels, kept by every thread for the next call.
  thread_local std::vector<int16_t> coarser, finer;
  const RowSpan top = spans[static_cast<size_t>(base_)];
  const auto baseWidth = static_cast<size_t>(baseDims_.width);
  coarser.resize(static_cast<size_t>(top.count) * baseWidth);
  readFileAt(fd, path, coarser.data(), coarser.size() * sizeof(int16_t),
             planeOffset_ + static_cast<size_t>(top.first) * baseWidth * sizeof(int16_t));
  for (int l = base_ - 1; l >= level; --l) {
    const LevelDims fine = levelSize(width_, height_, l);
    const RowSpan span = spans[static_cast<size_t>(l)];
    finer.resize(static_cast<size_t>(span.count) * static_cast<size_t>(fine.width));
    expandPlaneRows(coarser.data(), spans[static_cast<size_t>(l + 1)], fine.width, fine.height,
                    finer.data(), span.first, span.first + span.count, wrap360_);
    coarser.swap(finer);
  }
  for (size_t i = 0; i < count; ++i)
    weights[i] = static_cast<uint16_t>(coarser[i] < 0 ? 0 : coarser[i] << 2);
}

void FocusWeights::writeDepthMap(const std::string& path, const Region* crop,
                                 const TiffWriteSettings& files) const {
  const Region whole{0, 0, width_, height_};
  const Region& area = crop ? *crop : whole;
  const bool wide = frames_ > 255;
  const uint32_t top = wide ? 65535 : 255;
  const uint32_t span = static_cast<uint32_t>(std::max(frames_ - 1, 1));
  const size_t count = static_cast<size_t>(area.width) * static_cast<size_t>(area.height);
  std::vector<uint16_t> wideValues(wide ? count : 0);
  std::vector<uint8_t> narrowValues(wide ? 0 : count);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      // The decision's level is coarser by base_: a pixel takes its parent's.
      const size_t from = static_cast<size_t>((area.y + y) >> base_) * static_cast<size_t>(baseDims_.width) +
                          static_cast<size_t>((area.x + x) >> base_);
      const uint32_t v = (decision_[from] * top + span / 2) / span;
      const size_t to = static_cast<size_t>(y) * static_cast<size_t>(area.width) + static_cast<size_t>(x);
      if (wide) wideValues[to] = static_cast<uint16_t>(v);
      else narrowValues[to] = static_cast<uint8_t>(v);
    }
  TiffWriteSettings mapFile = files;
  mapFile.canvas = {files.canvas.x + area.x, files.canvas.y + area.y, area.width, area.height};
  if (wide) writeRawImage(path, wideValues.data(), area.width, area.height, LAYOUT_GREY16, mapFile);
  else writeRawImage(path, narrowValues.data(), area.width, area.height, LAYOUT_GREY8, mapFile);
}
