// Synthetic exposure brackets of a textured scene with a moving square:
// each frame is rendered from one radiance map at its own exposure, the
// square (a dark blue patch) at the frame's own position, and the camera
// optionally shifted.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/fusion_fixtures.h"

namespace movingbracket {

struct Square {
  int x = -1, y = -1, side = 0;  // x < 0: no square in this frame
  bool textured = false;         // a checker pattern that moves with it
  bool contains(int px, int py) const {
    return x >= 0 && px >= x && px < x + side && py >= y && py < y + side;
  }
  double radiance(int px, int py, int c) const;
};

struct Frame {
  double stops = 0;  // exposure relative to the middle
  Square square;
  int shiftX = 0, shiftY = 0;  // camera motion: scene point (x + shift) seen at x
};

// The small canvas most ghost tests use, with a square's three places
// side by side.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kSide = 20;
inline const Square kLeft{20, 50, kSide}, kMiddle{70, 50, kSide}, kRight{120, 50, kSide};

// Light of the scene at (x, y) in channel c: a gradient with texture that
// alignment can lock on; brightWindow adds a region on the right (the last
// fifth) bright enough to clip in a middle exposure.
inline double sceneRadiance(int x, int y, int c, int width, bool brightWindow) {
  // Blocks of irregular brightness: a pattern that repeats nowhere, so
  // that registration finds the one true shift.
  const unsigned block = static_cast<unsigned>(x / 5) * 73856093u ^ static_cast<unsigned>(y / 5) * 19349663u;
  const double irregular = static_cast<double>((block * 2654435761u) >> 24) / 255.0;
  const double texture = 0.04 * std::sin(x * 0.37 + c) * std::cos(y * 0.29) +
                         0.05 * (((x / 9) + (y / 7)) % 2) + 0.06 * irregular;
  double v = 0.06 + 0.22 * x / width + 0.03 * c + texture;
  if (brightWindow && x >= width * 4 / 5) v = 0.9 + 0.3 * texture;
  return std::max(v, 0.005);
}

inline constexpr double kSquareRadiance[3] = {0.02, 0.03, 0.30};

inline double Square::radiance(int px, int py, int c) const {
  const bool light = textured && (((px - x) / 6 + (py - y) / 6) % 2) != 0;
  return kSquareRadiance[c] + (light ? 0.25 : 0.0);
}

// 8-bit sample of a frame at (x, y): radiance times 2^stops, gamma 2.2.
inline int frameSample(const Frame& f, int x, int y, int c, int width, bool brightWindow) {
  const int sx = x + f.shiftX, sy = y + f.shiftY;
  const double radiance = f.square.contains(sx, sy) ? f.square.radiance(sx, sy, c)
                                                     : sceneRadiance(sx, sy, c, width, brightWindow);
  const double v = std::min(1.0, radiance * std::pow(2.0, f.stops));
  return static_cast<int>(std::lround(255 * std::pow(v, 1 / 2.2)));
}

// Writes the frames as 8-bit RGB TIFF files named prefix0.tif, prefix1.tif...
inline std::vector<std::string> writeBracket(const std::string& prefix, const std::vector<Frame>& frames,
                                             int width, int height, bool brightWindow = false) {
  std::vector<std::string> names;
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string name = prefix + std::to_string(i) + ".tif";
    const Frame f = frames[i];
    fixtures::writeTiff(name, Region{0, 0, width, height}, 3, [&](int x, int y, int c) {
      return frameSample(f, x, y, c, width, brightWindow);
    });
    names.push_back(name);
  }
  return names;
}

}  // namespace movingbracket
