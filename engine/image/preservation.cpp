#include "engine/image/console.h"
#include "engine/image/preservation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>

#include "engine/cli/params.h"
#include "engine/image/parallel_rows.h"

namespace {

// Shift and scale of one channel.
struct ChannelCorrection {
  int shift = 0;
  float scale = 1.0f;
};

// Channel c of a pixel in the order g, r, b.
inline int16_t& channel(WorkPixel& p, int c) { return c == 0 ? p.g : (c == 1 ? p.r : p.b); }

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

}  // namespace

void constrainChannels(WorkPixel* pixels, size_t count, float strength) {
  if (gParams.verbosity > 0)
    consolePrintf("Constrain: colorspace=%d, preservationStrength=%.3f\n", gParams.colorspace,
                strength);

  // Range of every channel over the covered pixels: per block of pixels
  // on the cores, then over the blocks (min and max do not depend on the
  // order).
  int minVal[3] = {999999, 999999, 999999};
  int maxVal[3] = {-999999, -999999, -999999};
  std::mutex lock;
  forPixelBlocks(count, [&](size_t begin, size_t end) {
    int low[3] = {999999, 999999, 999999};
    int high[3] = {-999999, -999999, -999999};
    for (size_t i = begin; i < end; ++i) {
      WorkPixel& p = pixels[i];
      if (p.a == 0) continue;
      for (int c = 0; c < 3; ++c) {
        const int v = channel(p, c);
        low[c] = std::min(low[c], v);
        high[c] = std::max(high[c], v);
      }
    }
    std::lock_guard<std::mutex> guard(lock);
    for (int c = 0; c < 3; ++c) {
      minVal[c] = std::min(minVal[c], low[c]);
      maxVal[c] = std::max(maxVal[c], high[c]);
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
    if (gParams.verbosity > 0)
      consolePrintf(
          "Channel %d, min/max Vals = %d/%d, black/white Vals = %d/%d,  shift/scale = %d/%.5f\n",
          c, minVal[c], maxVal[c], black, white, fix[c].shift, fix[c].scale);
  }

  // Channel 0 (green or luma) alone decides whether anything changes.
  if (fix[0].shift == 0 && fix[0].scale == 1.0f) return;

  forPixelBlocks(count, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      WorkPixel& p = pixels[i];
      for (int c = 0; c < 3; ++c) {
        int16_t& v = channel(p, c);
        v = toInt16(static_cast<double>(v + fix[c].shift) * fix[c].scale);
      }
    }
  });
}
