// Resampling frames onto the canvas: exact where no resampling is needed,
// the transform read the right way round, and uncovered canvas pixels
// marked as such (alpha 0) instead of filled with made-up colour.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/imaging/warp.h"

namespace {

// A fixed seed makes every run produce the same frame. Each channel is uniform in 0..WORK_MAX, and
// every pixel is opaque.
std::vector<WorkPixel> randomFrame(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(0, WORK_MAX);
  // The size is computed in size_t, so the product is not formed in int.
  std::vector<WorkPixel> pixels(static_cast<size_t>(width) * height);
  for (WorkPixel& p : pixels)
    p = {static_cast<int16_t>(value(rng)), static_cast<int16_t>(value(rng)),
         static_cast<int16_t>(value(rng)), ALPHA_OPAQUE};
  return pixels;
}

// Only the translation column is set on a default transform. As the shift test shows, the matrix
// maps canvas points to frame points: translation(3, -2) makes canvas (x, y) read frame (x + 3, y
// - 2).
FrameTransform translation(double dx, double dy) {
  FrameTransform t;
  t.matrix[0][2] = dx;
  t.matrix[1][2] = dy;
  return t;
}

// All four channels, alpha included, must match exactly.
bool samePixel(const WorkPixel& a, const WorkPixel& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Each test below runs once per filter, as instantiated further down.
class WarpFilters : public testing::TestWithParam<WarpFilter> {};

TEST_P(WarpFilters, IdentityCopiesEveryPixel) {
  const int w = 97, h = 61;
  const std::vector<WorkPixel> frame = randomFrame(w, h, 1);
  // The canvas is prefilled with values no frame pixel would need to match, so a pixel left
  // unwritten fails the comparison.
  std::vector<WorkPixel> canvas(frame.size(), WorkPixel{1, 2, 3, 4});
  warpFrame({frame.data(), w, h}, identityTransform(), canvas.data(), w, h, GetParam());
  // Identity needs no interpolation, so both filters must copy every value exactly.
  for (size_t i = 0; i < frame.size(); ++i) ASSERT_TRUE(samePixel(canvas[i], frame[i])) << i;
}

TEST_P(WarpFilters, WholePixelShiftMovesPixelsAndUncoversTheEdge) {
  // Reference point (x, y) shows frame pixel (x + 3, y - 2).
  const int w = 50, h = 40;
  const std::vector<WorkPixel> frame = randomFrame(w, h, 2);
  std::vector<WorkPixel> canvas(frame.size());
  // A whole-pixel shift lands exactly on source pixels, so even bicubic must reproduce them
  // without blur.
  warpFrame({frame.data(), w, h}, translation(3, -2), canvas.data(), w, h, GetParam());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const WorkPixel& got = canvas[static_cast<size_t>(y) * w + x];
      const int sx = x + 3, sy = y - 2;
      // sx is never negative and sy never reaches h, so only the right columns (x >= 47) and the
      // top rows (y < 2) fall outside the frame. These must be all zero, alpha included.
      if (sx < w && sy >= 0)
        ASSERT_TRUE(samePixel(got, frame[static_cast<size_t>(sy) * w + sx])) << x << "," << y;
      else
        ASSERT_TRUE(samePixel(got, WorkPixel{0, 0, 0, 0})) << x << "," << y;
    }
}

TEST_P(WarpFilters, CanvasPixelsOutsideTheTurnedFrameAreUncovered) {
  const int w = 120, h = 90;
  const std::vector<WorkPixel> frame = randomFrame(w, h, 3);
  const FrameTransform t = similarityTransform(4.4, -3.1, 7, 1.05, w, h);
  // A larger canvas, so that some of it lies beyond the frame on every side.
  const int cw = w + 20, ch = h + 10;
  std::vector<WorkPixel> canvas(static_cast<size_t>(cw) * ch);
  warpFrame({frame.data(), w, h}, t, canvas.data(), cw, ch, GetParam());
  int covered = 0, uncovered = 0;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      const WorkPixel& p = canvas[static_cast<size_t>(y) * cw + x];
      // This gives the frame coordinate that the canvas pixel reads from.
      const PointD s = mapPoint(t, {double(x), double(y)});
      // The margin is the distance to the nearest frame edge; it is negative when the point lies
      // outside the frame.
      const double margin = std::min({s.x, w - 1 - s.x, s.y, h - 1 - s.y});
      // Points within 1e-3 of an edge are skipped in both branches, since either outcome is
      // acceptable there.
      if (margin < -1e-3) {
        ASSERT_TRUE(samePixel(p, WorkPixel{0, 0, 0, 0})) << x << "," << y;
        ++uncovered;
      } else if (margin > 1e-3) {
        // Inside the frame, pixels must be opaque and, even after bicubic overshoot, within
        // 0..WORK_MAX.
        ASSERT_EQ(p.a, ALPHA_OPAQUE) << x << "," << y;
        for (int16_t v : {p.r, p.g, p.b}) {
          ASSERT_GE(v, 0);
          ASSERT_LE(v, WORK_MAX);
        }
        ++covered;
      }
    }
  // The two counts keep the test from passing with almost nothing checked.
  EXPECT_GT(covered, w * h / 2);
  EXPECT_GT(uncovered, 1000);
}

TEST_P(WarpFilters, HolesInTheFrameStayHolesWithoutBleeding) {
  const int w = 64, h = 48;
  // The frame is uniform, so any interpolated covered pixel must equal the colour to within 1.
  std::vector<WorkPixel> frame(static_cast<size_t>(w) * h, WorkPixel{5000, 6000, 7000, ALPHA_OPAQUE});
  // An uncovered block whose colour must never show.
  for (int y = 20; y < 30; ++y)
    for (int x = 25; x < 35; ++x) frame[static_cast<size_t>(y) * w + x] = {WORK_MAX, 0, 0, 0};
  std::vector<WorkPixel> canvas(frame.size());
  // Shifting by 0.4, 0.3 pixels makes every canvas pixel mix several source pixels. A source with
  // alpha 0 among them must make the result a hole, or its red WORK_MAX would bleed into r.
  warpFrame({frame.data(), w, h}, translation(0.4, 0.3), canvas.data(), w, h, GetParam());
  int holes = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const WorkPixel& p = canvas[static_cast<size_t>(y) * w + x];
      if (p.a == 0) {
        ++holes;
        continue;
      }
      ASSERT_EQ(p.a, ALPHA_OPAQUE);
      // r near 5000 shows that none of the hole's red leaked into a covered pixel.
      ASSERT_NEAR(p.r, 5000, 1) << x << "," << y << " a=" << p.a;
      ASSERT_NEAR(p.b, 7000, 1) << x << "," << y;
    }
  // The block (11 x 11 sources touch it after the sub-pixel move) plus the
  // last column and row, which map beyond the frame.
  EXPECT_GE(holes, 100 + w + h - 1);
  // Pixel (30, 25) lies in the middle of the hole block, so it must be uncovered.
  const WorkPixel& inside = canvas[static_cast<size_t>(25) * w + 30];
  EXPECT_EQ(inside.a, 0);
}

// The name generator labels the instances "Bilinear" and "Bicubic".
INSTANTIATE_TEST_SUITE_P(Filters, WarpFilters,
                         testing::Values(WarpFilter::bilinear, WarpFilter::bicubic),
                         [](const testing::TestParamInfo<WarpFilter>& info) {
                           return std::string(info.param == WarpFilter::bilinear ? "Bilinear"
                                                                                 : "Bicubic");
                         });

TEST(Warp, HalfPixelShiftOfAnEdgeStaysInRange) {
  // Bicubic overshoots next to hard edges; the result stays in range.
  const int w = 40, h = 8;
  std::vector<WorkPixel> frame(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The left half is black and the right half is at the working maximum, which makes a hard
      // vertical edge at x = 20.
      const int16_t v = x < w / 2 ? 0 : WORK_MAX;
      frame[static_cast<size_t>(y) * w + x] = {v, v, v, ALPHA_OPAQUE};
    }
  std::vector<WorkPixel> canvas(frame.size());
  // With a half-pixel shift, canvas x = 19 reads frame x = 19.5, right between the last black and
  // the first bright column.
  warpFrame({frame.data(), w, h}, translation(0.5, 0), canvas.data(), w, h, WarpFilter::bicubic);
  for (const WorkPixel& p : canvas) {
    if (p.a == 0) continue;
    EXPECT_GE(p.g, 0);
    EXPECT_LE(p.g, WORK_MAX);
  }
  // Halfway across the edge the value is halfway.
  EXPECT_NEAR(canvas[static_cast<size_t>(4) * w + w / 2 - 1].g, WORK_MAX / 2, 200);
}

TEST(Warp, PerspectiveMapsPointsAsTheMatrixSays) {
  const int w = 80, h = 60;
  const std::vector<WorkPixel> frame = randomFrame(w, h, 5);
  // The bottom row makes the map projective. At the origin it adds nothing to the divisor, so (0,
  // 0) lands on the translation (2, 1) and needs no interpolation.
  const double m[3][3] = {{1, 0, 2}, {0, 1, 1}, {-0.0005, 0.0002, 1}};
  const FrameTransform t = transformFromMatrix(m, w, h);
  std::vector<WorkPixel> canvas(frame.size());
  warpFrame({frame.data(), w, h}, t, canvas.data(), w, h, WarpFilter::bilinear);
  // The origin maps exactly onto frame pixel (2, 1).
  EXPECT_TRUE(samePixel(canvas[0], frame[static_cast<size_t>(1) * w + 2]));
  // Pixels mapping beyond the frame are uncovered.
  const PointD far = mapPoint(t, {w - 1.0, h - 1.0});
  // At (79, 59) the divisor is 1 - 0.0395 + 0.0118 = 0.9723, so x = 81 / 0.9723, about 83.3, which
  // is past the frame. This assert checks that precondition.
  ASSERT_GT(far.x, w - 1.0);
  int covered = 0;
  for (const WorkPixel& p : canvas) covered += p.a != 0;
  EXPECT_LT(covered, w * h);
  EXPECT_GT(covered, w * h / 2);
}

TEST(Warp, EmptyFrameLeavesTheCanvasUncovered) {
  std::vector<WorkPixel> canvas(12, WorkPixel{1, 1, 1, ALPHA_OPAQUE});
  // A null frame of size 0 is passed, with the default filter. Every canvas pixel must then become
  // all zero, overwriting the opaque fill.
  warpFrame({nullptr, 0, 0}, identityTransform(), canvas.data(), 4, 3);
  for (const WorkPixel& p : canvas) EXPECT_TRUE(samePixel(p, WorkPixel{0, 0, 0, 0}));
}

}  // namespace
