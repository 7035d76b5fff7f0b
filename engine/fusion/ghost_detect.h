// Motion detection across the exposures of a bracket: which frame is the
// reference, and where each other frame shows something else than the
// reference (or, where the reference is clipped, than the one frame that
// stands in for it there).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fusion/ghost_sample.h"

// Working values at or above this are clipped highlights, at or below
// kGhostDark noisy shadows (about 248 and 6 of 255).
constexpr int kGhostClipHigh = 15872;
constexpr int kGhostDark = 384;

// The frame moving content is taken from: the one with the fewest clipped
// pixels (highlights or shadows, any channel) in its sample; equal counts
// go to the frame nearest the middle of the list sorted by exposure (the
// darker of two equally near). samples and exposures are by image.
int chooseGhostReference(const std::vector<const GhostSample*>& samples,
                         const std::vector<double>& exposures);

// Maps values of one frame into another frame's tones, per channel: every
// value of the source stands for an interval of the target's values with
// the same rank in both frames' histograms (joint over the pixels both
// cover), which stays exact near clipping, where a single exposure ratio
// fails.
class ToneMapping {
 public:
  static constexpr int kBins = 1024;
  // cumulative: per channel, the running pixel counts of source and target.
  ToneMapping(const std::vector<uint32_t> (&source)[3], const std::vector<uint32_t> (&target)[3]);
  // The target values source value v (one channel) may stand for.
  int low(int channel, int v) const { return low_[channel][bin(v)]; }
  int high(int channel, int v) const { return high_[channel][bin(v)]; }

 private:
  static int bin(int v);
  static void fillEmptyBins(const std::vector<int>& populated, std::vector<int16_t>& values);
  std::vector<int16_t> low_[3], high_[3];
};

// Running counts per channel of an image over the pixels every image covers
// (all of its own pixels when no pixel is covered by all).
struct Cumulative {
  std::vector<uint32_t> counts[3];
};
// By sample, its cumulative histograms of ToneMapping::kBins bins.
std::vector<Cumulative> cumulativeHistograms(const std::vector<const GhostSample*>& samples);

// What detection found, at the samples' size.
struct MotionMasks {
  int reference = 0;
  int width = 0;
  int height = 0;
  // By image: 1 where it shows moving content, 0 elsewhere; empty for an
  // image without any (always for the reference).
  std::vector<std::vector<uint8_t>> moving;
};

// Difference, in tone steps after mapping, that counts as motion at each
// level (1 low .. 3 high).
int ghostThreshold(int level);

// Compares every sample with the reference (index `reference`) after
// mapping it to the reference's tones, per channel, with a tolerance for
// noise; where the reference is clipped, shadowed or uncovered, with the
// frame nearest the reference in exposure (darker frames for highlights,
// brighter ones for shadows) that is well exposed there and agrees with
// what the reference shows. All samples have the same size.
MotionMasks detectMotion(const std::vector<const GhostSample*>& samples,
                         const std::vector<double>& exposures, int reference, int level);
// The same with the samples' cumulativeHistograms already counted (the
// tone curves of the fill need them too).
MotionMasks detectMotion(const std::vector<const GhostSample*>& samples,
                         const std::vector<Cumulative>& histograms,
                         const std::vector<double>& exposures, int reference, int level);
