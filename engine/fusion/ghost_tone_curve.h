// A frame's tones as a smooth curve of the reference's: where moving
// content is replaced, the reference's content is shown in each frame's
// own exposure, so the blend gives it the tone a static scene would get.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/fusion/ghost_detect.h"
#include "engine/imaging/pixel.h"

class ToneCurve {
 public:
  static constexpr int kSteepnessReach = 128;  // values either side
  // Identity: every value maps to itself.
  ToneCurve();
  // The middle of the interval each value stands for under mapping,
  // joined linearly between the bins' centres.
  explicit ToneCurve(const ToneMapping& mapping);

  int map(int channel, int v) const {
    return lut_[channel][static_cast<size_t>(v < 0 ? 0 : v > WORK_MAX ? WORK_MAX : v)];
  }
  // How steep the curve is around value v of a channel, in 1/256: the
  // factor by which the reference's noise and rounding grow in the frame
  // (a dark reference mapped into a bright frame stretches a few levels
  // of shadow over a wide range, where the curve's guess is poor).
  int steepness(int channel, int v) const {
    const int low = std::max(v - kSteepnessReach, 0), high = std::min(v + kSteepnessReach, WORK_MAX);
    return (map(channel, high) - map(channel, low)) * 256 / std::max(high - low, 1);
  }
  // The three colour components mapped; alpha kept.
  WorkPixel map(const WorkPixel& p) const {
    return {static_cast<int16_t>(map(0, p.r)), static_cast<int16_t>(map(1, p.g)),
            static_cast<int16_t>(map(2, p.b)), p.a};
  }

 private:
  std::vector<int16_t> lut_[3];
};

// By sample, the curve that takes the reference's tones (sample
// `reference`) to that sample's; the reference's own is the identity.
std::vector<ToneCurve> toneCurvesFromReference(const std::vector<const GhostSample*>& samples,
                                               int reference);
// The same from the samples' cumulativeHistograms.
std::vector<ToneCurve> toneCurvesFromReference(const std::vector<Cumulative>& histograms,
                                               int reference);
