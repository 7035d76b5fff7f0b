/*
 * Builds per-channel lookup tables that take reference values to a frame's tones. For each bin, a
 * ToneMapping gives an interval of frame values. The curve takes that interval's middle and joins
 * neighbouring bins' centres linearly, so the table has no steps between bins. One curve is made
 * per non-reference frame from cumulative histograms, and the reference keeps the identity.
 */
#include "engine/fusion/ghost_tone_curve.h"

#include <algorithm>

ToneCurve::ToneCurve() {
  for (auto& lut : lut_) {
    lut.resize(WORK_MAX + 1);
    for (int v = 0; v <= WORK_MAX; ++v) lut[static_cast<size_t>(v)] = static_cast<int16_t>(v);
  }
}

ToneCurve::ToneCurve(const ToneMapping& mapping) {
  constexpr int kBinSide = (WORK_MAX + 1) / ToneMapping::kBins;
  for (int c = 0; c < 3; ++c) {
    std::vector<int16_t>& lut = lut_[c];
    lut.resize(WORK_MAX + 1);
    auto middle = [&](int bin) {
      const int v = bin * kBinSide;
      return (mapping.low(c, v) + mapping.high(c, v)) / 2;
    };
    for (int v = 0; v <= WORK_MAX; ++v) {
      // Between the centres of the bin below and the bin above v.
      const int below = std::max(0, (v - kBinSide / 2) / kBinSide);
      const int above = std::min(ToneMapping::kBins - 1, below + 1);
      const int centre = below * kBinSide + kBinSide / 2;
      const int offset = std::clamp(v - centre, 0, kBinSide);
      const int a = middle(below), b = middle(above);
      lut[static_cast<size_t>(v)] =
          static_cast<int16_t>(std::clamp(a + (b - a) * offset / kBinSide, 0, WORK_MAX));
    }
  }
}

std::vector<ToneCurve> toneCurvesFromReference(const std::vector<const GhostSample*>& samples,
                                               int reference) {
  // With one sample or none there is nothing to map, and the histograms are not counted.
  if (samples.size() < 2) return std::vector<ToneCurve>(samples.size());
  return toneCurvesFromReference(cumulativeHistograms(samples), reference);
}

std::vector<ToneCurve> toneCurvesFromReference(const std::vector<Cumulative>& histograms,
                                               int reference) {
  std::vector<ToneCurve> curves(histograms.size());
  if (histograms.size() < 2) return curves;
  const auto& ref = histograms[static_cast<size_t>(reference)].counts;
  for (size_t k = 0; k < histograms.size(); ++k)
    if (static_cast<int>(k) != reference) curves[k] = ToneCurve(ToneMapping(ref, histograms[k].counts));
  return curves;
}
