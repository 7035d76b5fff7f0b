// The levels histogram of a preview picture: counts of red, green, blue and
// luminance over a grid of about 150 × 150 sample points of the decoded
// picture, and the points of each channel's drawing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct Histogram {
  using Counts = std::array<int32_t, 256>;
  Counts red{}, green{}, blue{}, luminance{};
};

// An 8-bit RGB picture: 3 bytes a pixel, rows stride bytes apart.
struct RgbPicture {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;
};

// Samples every dx-th column of every dy-th row (dx, dy = a 150th of the
// size, at least 1), starting at the second; pure black pixels are not
// counted. betweenRows, when set, runs after every sampled row.
Histogram countHistogram(const RgbPicture& picture, const std::function<void()>& betweenRows = {});

struct HistogramPoint {
  int x = 0;
  int y = 0;
};

// The 256 points of one channel in a plot of plotWidth × plotHeight: x from
// 0 to plotWidth, y from plotHeight (count 0) up to 0 (the largest count).
std::vector<HistogramPoint> histogramPoints(const Histogram::Counts& counts, int plotWidth, int plotHeight);
