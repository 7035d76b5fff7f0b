#include "engine/image/preservation.h"

#include <cstdint>
#include <cstdio>

#include "engine/cli/params.h"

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

}  // namespace

void constrainChannels(WorkPixel* pixels, size_t count, float strength) {
  if (gParams.verbosity > 0)
    std::printf("Constrain: colorspace=%d, preservationStrength=%.3f\n", gParams.colorspace,
                strength);

  // Range of every channel over the covered pixels, in one pass.
  int minVal[3] = {999999, 999999, 999999};
  int maxVal[3] = {-999999, -999999, -999999};
  for (size_t i = 0; i < count; ++i) {
    WorkPixel& p = pixels[i];
    if (p.a == 0) continue;
    for (int c = 0; c < 3; ++c) {
      const int v = channel(p, c);
      if (v < minVal[c]) minVal[c] = v;
      if (v > maxVal[c]) maxVal[c] = v;
    }
  }

  ChannelCorrection fix[3];
  for (int c = 0; c < 3; ++c) {
    const double low = static_cast<double>(strength) * minVal[c];
    const int black = low <= 0.0 ? static_cast<int>(low) : 0;
    const double high = WORK_MAX + static_cast<double>(strength) * (maxVal[c] - WORK_MAX);
    const int white = high >= WORK_MAX ? static_cast<int>(high) : WORK_MAX;
    fix[c].shift = -black;
    fix[c].scale = static_cast<float>(WORK_MAX) / static_cast<float>(white - black);
    if (gParams.verbosity > 0)
      std::printf(
          "Channel %d, min/max Vals = %d/%d, black/white Vals = %d/%d,  shift/scale = %d/%.5f\n",
          c, minVal[c], maxVal[c], black, white, fix[c].shift, fix[c].scale);
  }

  // Channel 0 (green or luma) alone decides whether anything changes.
  if (fix[0].shift == 0 && fix[0].scale == 1.0f) return;

  for (size_t i = 0; i < count; ++i) {
    WorkPixel& p = pixels[i];
    for (int c = 0; c < 3; ++c) {
      int16_t& v = channel(p, c);
      v = toInt16(static_cast<double>(v + fix[c].shift) * fix[c].scale);
    }
  }
}
