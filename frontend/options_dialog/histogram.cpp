/*
 * Counts sampled picture pixels per channel and per luminance, then scales one channel's counts
 * into plot points. The two calls are independent: countHistogram fills a Histogram, and
 * histogramPoints reads one Counts array of it.
 */
#include "frontend/options_dialog/histogram.h"

#include <algorithm>
#include <cmath>

namespace {

// Example: a side of 3000 pixels gives step 20, about 150 samples; sides under 75 pixels round to
// 0 and get step 1.
int sampleStep(int size) { return std::max(static_cast<int>(std::nearbyint(size / 150.0)), 1); }

}  // namespace

Histogram countHistogram(const RgbPicture& picture, const std::function<void()>& betweenRows) {
  Histogram h;
  const int dy = sampleStep(picture.height);
  const int dx = sampleStep(picture.width);
  // Sample coordinates run from 1 to the size; the last one lies outside
  // the picture and reads as nothing.
  for (int y = 1; y <= picture.height; y += dy) {
    if (y < picture.height) {
      const uint8_t* row = picture.pixels + static_cast<size_t>(y) * picture.stride;
      for (int x = 1; x < picture.width; x += dx) {
        const uint8_t r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
        if (r == 0 && g == 0 && b == 0) continue;
        ++h.red[r];
        ++h.green[g];
        ++h.blue[b];
        // The weights 30, 59 and 11 sum to 100, so the rounded luminance stays within 0..255;
        // white 255,255,255 gives exactly 255.
        ++h.luminance[static_cast<int>(std::nearbyint((30 * r + 59 * g + 11 * b) / 100.0))];
      }
    }
    if (betweenRows) betweenRows();
  }
  return h;
}

std::vector<HistogramPoint> histogramPoints(const Histogram::Counts& counts, int plotWidth, int plotHeight) {
  int32_t maximum = *std::max_element(counts.begin(), counts.end());
  // A channel with no counts plots as a flat line at plotHeight instead of dividing by zero.
  if (maximum == 0) maximum = 1;
  std::vector<HistogramPoint> points(counts.size());
  for (size_t i = 0; i < counts.size(); ++i) {
    const double share = static_cast<double>(counts[i]) / maximum;
    points[i].x = static_cast<int>(std::nearbyint(plotWidth * static_cast<double>(i) / 255.0));
    points[i].y = static_cast<int>(std::nearbyint((1.0 - share) * plotHeight));
  }
  return points;
}
