// Synthetic photographs for the alignment tests: a scene of soft and fine
// blobs under a left-to-right light falloff of five stops, rendered as the
// reference and as frames under known transforms, exposures and focus blur.
// The scene is analytic, so every frame is exact (no resampling).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/imaging/pixel.h"
#include "engine/imaging/frame_transform.h"

namespace alignfixture {

struct Blob {
  double x, y, sigma, amplitude;
};

struct Scene {
  int width = 0;
  int height = 0;
  std::vector<Blob> blobs;
};

// Blobs spread a little beyond the frame so that moved frames stay filled.
inline Scene makeScene(int width, int height, unsigned seed) {
  Scene s{width, height, {}};
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(-40, width + 40), uy(-40, height + 40);
  std::uniform_real_distribution<double> logSigma(std::log(1.2), std::log(14.0));
  std::uniform_real_distribution<double> amp(-0.6, 1.0);
  const int count = width * height / 90;
  for (int i = 0; i < count; ++i)
    s.blobs.push_back({ux(rng), uy(rng), std::exp(logSigma(rng)), amp(rng)});
  return s;
}

struct Shot {
  FrameTransform transform;  // reference to frame coordinates
  double ev = 0;             // exposure relative to the reference
  double blurSigma = 0;      // Gaussian focus blur, in scene pixels
  unsigned noiseSeed = 1;
};

inline void invert(const double m[3][3], double inv[3][3]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

// Renders the scene as seen in a frame: frame pixel q shows the scene at
// transform^-1(q). Linear light is gamma-encoded into the working range,
// clipped like a sensor, with a little noise.
inline std::vector<WorkPixel> render(const Scene& s, const Shot& shot) {
  const int w = s.width, h = s.height;
  FrameTransform back;
  invert(shot.transform.matrix, back.matrix);
  std::vector<double> texture(static_cast<size_t>(w) * h, 0.0);
  const double scale = std::max(shot.transform.scale, 1e-3);
  for (const Blob& b : s.blobs) {
    // Focus blur widens a Gaussian blob and lowers its peak alike.
    const double sigma2 = b.sigma * b.sigma + shot.blurSigma * shot.blurSigma;
    const double amplitude = b.amplitude * b.sigma * b.sigma / sigma2;
    const PointD c = mapPoint(shot.transform, {b.x, b.y});
    const double reach = 3.5 * std::sqrt(sigma2) * scale * 1.1 + 2;
    const int x0 = std::max(0, static_cast<int>(c.x - reach));
    const int x1 = std::min(w - 1, static_cast<int>(c.x + reach));
    const int y0 = std::max(0, static_cast<int>(c.y - reach));
    const int y1 = std::min(h - 1, static_cast<int>(c.y + reach));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const PointD p = mapPoint(back, {double(x), double(y)});
        const double d2 = (p.x - b.x) * (p.x - b.x) + (p.y - b.y) * (p.y - b.y);
        texture[static_cast<size_t>(y) * w + x] += amplitude * std::exp(-d2 / (2 * sigma2));
      }
  }
  std::mt19937 rng(shot.noiseSeed);
  std::normal_distribution<double> noise(0, 6);
  std::vector<WorkPixel> pixels(static_cast<size_t>(w) * h);
  const double gain = std::exp2(shot.ev);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const PointD p = mapPoint(back, {double(x), double(y)});
      const double falloff = 0.012 * std::exp2(5.0 * p.x / s.width);
      const double t = std::clamp(0.55 + 0.35 * texture[static_cast<size_t>(y) * w + x], 0.05, 2.0);
      const double linear = std::clamp(falloff * t * gain, 0.0, 1.0);
      const double encoded = std::pow(linear, 1 / 2.2) * WORK_MAX;
      auto channel = [&](double tint) {
        return static_cast<int16_t>(std::clamp(encoded * tint + noise(rng), 0.0, double(WORK_MAX)));
      };
      pixels[static_cast<size_t>(y) * w + x] = {channel(0.9), channel(1.0), channel(0.8),
                                                ALPHA_OPAQUE};
    }
  return pixels;
}

inline WorkImageView view(const std::vector<WorkPixel>& pixels, int width, int height) {
  return {pixels.data(), width, height, false};
}

}  // namespace alignfixture
