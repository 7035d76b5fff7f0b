#include "engine/imaging/frame_transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

PointD centreOf(int width, int height) {
  return {(width - 1) / 2.0, (height - 1) / 2.0};
}

// Fills in shift, rotation and scale from the matrix: the motion of the
// reference centre and the similarity closest to the matrix's local
// linear part there.
void describeAtCentre(FrameTransform& t, int width, int height) {
  const PointD c = centreOf(width, height);
  const PointD moved = mapPoint(t, c);
  t.shiftX = moved.x - c.x;
  t.shiftY = moved.y - c.y;
  const double (&m)[3][3] = t.matrix;
  const double w = m[2][0] * c.x + m[2][1] * c.y + m[2][2];
  // Jacobian of the perspective map at the centre.
  const double j00 = (m[0][0] - moved.x * m[2][0]) / w;
  const double j01 = (m[0][1] - moved.x * m[2][1]) / w;
  const double j10 = (m[1][0] - moved.y * m[2][0]) / w;
  const double j11 = (m[1][1] - moved.y * m[2][1]) / w;
  const double a = (j00 + j11) / 2;
  const double b = (j10 - j01) / 2;
  t.scale = std::hypot(a, b);
  t.rotationDegrees = std::atan2(b, a) * 180 / std::numbers::pi;
}

// Limits [lo, hi] to the x where a * x + b >= 0.
void keepNonNegative(double a, double b, double& lo, double& hi) {
  if (a > 0) {
    lo = std::max(lo, -b / a);
  } else if (a < 0) {
    hi = std::min(hi, -b / a);
  } else if (b < 0) {
    lo = 1;
    hi = 0;
  }
}

}  // namespace

FrameTransform identityTransform() { return FrameTransform{}; }

FrameTransform transformFromMatrix(const double matrix[3][3], int referenceWidth,
                                   int referenceHeight) {
  FrameTransform t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t.matrix[r][c] = matrix[r][c] / matrix[2][2];
  describeAtCentre(t, referenceWidth, referenceHeight);
  return t;
}

FrameTransform similarityTransform(double shiftX, double shiftY, double rotationDegrees,
                                   double scale, int referenceWidth, int referenceHeight) {
  const double angle = rotationDegrees * std::numbers::pi / 180;
  const double a = scale * std::cos(angle);
  const double b = scale * std::sin(angle);
  const PointD c = centreOf(referenceWidth, referenceHeight);
  const double m[3][3] = {{a, -b, c.x + shiftX - (a * c.x - b * c.y)},
                          {b, a, c.y + shiftY - (b * c.x + a * c.y)},
                          {0, 0, 1}};
  return transformFromMatrix(m, referenceWidth, referenceHeight);
}

FrameTransform chainTransforms(const FrameTransform& referenceToNeighbour,
                               const FrameTransform& neighbourToFrame, int referenceWidth,
                               int referenceHeight) {
  double m[3][3] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k)
        m[r][c] += neighbourToFrame.matrix[r][k] * referenceToNeighbour.matrix[k][c];
  FrameTransform t = transformFromMatrix(m, referenceWidth, referenceHeight);
  t.registered = referenceToNeighbour.registered && neighbourToFrame.registered;
  t.correlation = std::min(referenceToNeighbour.correlation, neighbourToFrame.correlation);
  return t;
}

PointD mapPoint(const FrameTransform& t, PointD p) {
  const double (&m)[3][3] = t.matrix;
  const double w = m[2][0] * p.x + m[2][1] * p.y + m[2][2];
  return {(m[0][0] * p.x + m[0][1] * p.y + m[0][2]) / w,
          (m[1][0] * p.x + m[1][1] * p.y + m[1][2]) / w};
}

ColumnSpan coveredColumns(const FrameTransform& t, int frameWidth, int frameHeight, int y,
                          int canvasWidth) {
  const double (&m)[3][3] = t.matrix;
  // On row y each mapped coordinate is linear in x before the division:
  // u = ua x + ub, v = va x + vb, w = wa x + wb. With w > 0 the
  // conditions 0 <= u / w <= frameWidth - 1 (and the same for v) become
  // linear in x as well. A millionth of a pixel of slack keeps exact
  // edges inside.
  const double ua = m[0][0], ub = m[0][1] * y + m[0][2];
  const double va = m[1][0], vb = m[1][1] * y + m[1][2];
  const double wa = m[2][0], wb = m[2][1] * y + m[2][2];
  constexpr double slack = 1e-6;
  const double maxU = frameWidth - 1 + slack;
  const double maxV = frameHeight - 1 + slack;
  double lo = 0;
  double hi = canvasWidth - 1;
  keepNonNegative(wa, wb - 1e-12, lo, hi);
  keepNonNegative(ua + slack * wa, ub + slack * wb, lo, hi);
  keepNonNegative(maxU * wa - ua, maxU * wb - ub, lo, hi);
  keepNonNegative(va + slack * wa, vb + slack * wb, lo, hi);
  keepNonNegative(maxV * wa - va, maxV * wb - vb, lo, hi);
  if (frameWidth <= 0 || frameHeight <= 0 || lo > hi) return {};
  return {static_cast<int>(std::ceil(lo - 1e-9)), static_cast<int>(std::floor(hi + 1e-9))};
}

double meanCornerDistance(const FrameTransform& a, const FrameTransform& b, int width,
                          int height) {
  const PointD corners[4] = {{0, 0},
                             {width - 1.0, 0},
                             {0, height - 1.0},
                             {width - 1.0, height - 1.0}};
  double sum = 0;
  for (const PointD& p : corners) {
    const PointD pa = mapPoint(a, p);
    const PointD pb = mapPoint(b, p);
    sum += std::hypot(pa.x - pb.x, pa.y - pb.y);
  }
  return sum / 4;
}
