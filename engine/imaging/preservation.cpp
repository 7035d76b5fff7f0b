#include "engine/base/console.h"
#include "engine/imaging/preservation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>

#include "engine/base/parallel_rows.h"
#include "engine/base/vector_kernel.h"

namespace {

// Shift and scale of one channel.
struct ChannelCorrection {
  int shift = 0;
  float scale = 1.0f;
};

inline int16_t toInt16(double v) {
  if (v > 32767.0) return 32767;
  if (v < -32767.0) return -32767;
  return static_cast<int16_t>(v);  // truncates toward zero
}

// Calls work(begin, end) for blocks of pixels covering 0..count-1, split
// over the cores (a canvas has far fewer than 2^31 blocks).
void forPixelBlocks(size_t count, const std::function<void(size_t, size_t)>& work) {
  constexpr size_t kBlock = 4096;
  const int blocks = static_cast<int>((count + kBlock - 1) / kBlock);
  forRowRanges(blocks, kBlock, [&](int first, int last) {
    work(static_cast<size_t>(first) * kBlock, std::min(count, static_cast<size_t>(last) * kBlock));
  });
}

// Range of channels g, r, b over the covered pixels of a block.
struct ChannelRange {
  int16_t low[3];
  int16_t high[3];
};

// False when no pixel of [begin, end) is covered.
VECTOR_KERNEL bool scanChannels(const WorkPixel* pixels, size_t begin, size_t end,
                                ChannelRange& range) {
  // Uncovered pixels take neutral values through masks, so the loop has
  // no branch and runs on vector lanes.
  constexpr int16_t kTop = INT16_MAX, kBottom = INT16_MIN;
  int16_t lowG = kTop, lowR = kTop, lowB = kTop;
  int16_t highG = kBottom, highR = kBottom, highB = kBottom;
  int16_t covered = 0;
  for (size_t i = begin; i < end; ++i) {
    const WorkPixel p = pixels[i];
    const int16_t in = static_cast<int16_t>(-static_cast<int>(p.a != 0));  // all ones or 0
    const int16_t out = static_cast<int16_t>(~in);
    covered = static_cast<int16_t>(covered | in);
    auto low = [&](int16_t v) { return static_cast<int16_t>((v & in) | (kTop & out)); };
    auto high = [&](int16_t v) { return static_cast<int16_t>((v & in) | (kBottom & out)); };
    lowG = std::min(lowG, low(p.g));
    lowR = std::min(lowR, low(p.r));
    lowB = std::min(lowB, low(p.b));
    highG = std::max(highG, high(p.g));
    highR = std::max(highR, high(p.r));
    highB = std::max(highB, high(p.b));
  }
  range = ChannelRange{{lowG, lowR, lowB}, {highG, highR, highB}};
  return covered != 0;
}

// Shifts and scales channels g, r, b of [begin, end).
VECTOR_KERNEL void correctChannels(WorkPixel* pixels, size_t begin, size_t end,
                                   const ChannelCorrection* fix) {
  // The product is exact in double (an 18-bit integer times a float).
  auto corrected = [](int16_t v, const ChannelCorrection& f) {
    return toInt16(static_cast<double>(v + f.shift) * static_cast<double>(f.scale));
  };
  for (size_t i = begin; i < end; ++i) {
    WorkPixel& p = pixels[i];
    p.g = corrected(p.g, fix[0]);
    p.r = corrected(p.r, fix[1]);
    p.b = corrected(p.b, fix[2]);
  }
}

}  // namespace

void constrainChannels(WorkPixel* pixels, size_t count, const PreservationSettings& settings) {
  const float strength = settings.strength;
  if (settings.verbosity > 0)
    consolePrintf("Constrain: colorspace=%d, preservationStrength=%.3f\n", settings.colorspace,
                strength);

  // Range of every channel over the covered pixels: per block of pixels
  // on the cores, then over the blocks (min and max do not depend on the
  // order).
  int minVal[3] = {999999, 999999, 999999};
  int maxVal[3] = {-999999, -999999, -999999};
  std::mutex lock;
  forPixelBlocks(count, [&](size_t begin, size_t end) {
    ChannelRange range;
    if (!scanChannels(pixels, begin, end, range)) return;
    std::lock_guard<std::mutex> guard(lock);
    for (int c = 0; c < 3; ++c) {
      minVal[c] = std::min<int>(minVal[c], range.low[c]);
      maxVal[c] = std::max<int>(maxVal[c], range.high[c]);
    }
  });

  ChannelCorrection fix[3];
  for (int c = 0; c < 3; ++c) {
    const double low = static_cast<double>(strength) * minVal[c];
    const int black = low <= 0.0 ? static_cast<int>(low) : 0;
    const double high = WORK_MAX + static_cast<double>(strength) * (maxVal[c] - WORK_MAX);
    const int white = high >= WORK_MAX ? static_cast<int>(high) : WORK_MAX;
    fix[c].shift = -black;
    fix[c].scale = static_cast<float>(WORK_MAX) / static_cast<float>(white - black);
    if (settings.verbosity > 0)
      consolePrintf(
          "Channel %d, min/max Vals = %d/%d, black/white Vals = %d/%d,  shift/scale = %d/%.5f\n",
          c, minVal[c], maxVal[c], black, white, fix[c].shift, fix[c].scale);
  }

  // Channel 0 (green or luma) alone decides whether anything changes.
  if (fix[0].shift == 0 && fix[0].scale == 1.0f) return;
  // In RGB, separate pairs per channel would add up to a colour cast over
  // the collapse steps of a focus stack; green's pair on all three keeps
  // the hue. The YCC chroma channels are centred on mid-scale and keep
  // their own pairs.
  if (settings.colorspace == 0) fix[1] = fix[2] = fix[0];

  forPixelBlocks(count,
                 [&](size_t begin, size_t end) { correctChannels(pixels, begin, end, fix); });
}
