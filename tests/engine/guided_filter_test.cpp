// The streamed guided filter of weight maps against a plain reference that
// holds whole planes, and the behaviour it exists for: a map's step keeps
// to the guide's edge, a flat guide smooths the map.
#include "engine/imaging/guided_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Picture {
  int width, height;
  std::vector<int32_t> guide;  // -1: no data
  std::vector<uint16_t> map;
};

GuideRow rowsOf(const Picture& p) {
  return [&p](int y, int32_t* out) {
    for (int x = 0; x < p.width; ++x) out[x] = p.guide[static_cast<size_t>(y) * p.width + x];
  };
}

// Window sums over the covered pixels of every window, from scratch.
std::vector<uint16_t> reference(const Picture& p, int r, double eps, bool wrap) {
  const int w = p.width, h = p.height;
  auto idx = [w](int x, int y) { return static_cast<size_t>(y) * w + x; };
  auto covered = [&](int x, int y) { return p.guide[idx(x, y)] >= 0; };
  std::vector<double> a(p.guide.size(), 0.0), b(p.guide.size(), 0.0);
  std::vector<int> n(p.guide.size(), 0);
  auto forWindow = [&](int x, int y, auto visit) {
    const int rx = wrap ? std::min(r, (w - 1) / 2) : r;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -rx; dx <= rx; ++dx) {
        int xx = x + dx;
        const int yy = y + dy;
        if (yy < 0 || yy >= h) continue;
        if (wrap) xx = (xx % w + w) % w;
        else if (xx < 0 || xx >= w) continue;
        if (covered(xx, yy)) visit(xx, yy);
      }
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sI = 0, sP = 0, sII = 0, sIP = 0;
      int count = 0;
      forWindow(x, y, [&](int xx, int yy) {
        const double I = p.guide[idx(xx, yy)] / 16383.0, P = p.map[idx(xx, yy)] / 65535.0;
        sI += I, sP += P, sII += I * I, sIP += I * P, ++count;
      });
      n[idx(x, y)] = count;
      if (count == 0 || !covered(x, y)) continue;
      const double mI = sI / count, mP = sP / count;
      const double slope = (sIP / count - mI * mP) / (std::max(sII / count - mI * mI, 0.0) + eps);
      a[idx(x, y)] = slope;
      b[idx(x, y)] = mP - slope * mI;
    }
  std::vector<uint16_t> out = p.map;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!covered(x, y)) continue;
      double sa = 0, sb = 0;
      forWindow(x, y, [&](int xx, int yy) { sa += a[idx(xx, yy)], sb += b[idx(xx, yy)]; });
      const double q = (sa * p.guide[idx(x, y)] / 16383.0 + sb) / n[idx(x, y)];
      out[idx(x, y)] = static_cast<uint16_t>(std::clamp(std::lround(q * 65535), 0L, 65535L));
    }
  return out;
}

Picture randomPicture(int width, int height, unsigned seed, bool holes) {
  std::mt19937 rng(seed);
  Picture p{width, height, {}, {}};
  for (int i = 0; i < width * height; ++i) {
    const bool hole = holes && rng() % 7 == 0;
    p.guide.push_back(hole ? -1 : static_cast<int32_t>(rng() % 16384));
    p.map.push_back(static_cast<uint16_t>(rng() % 65536));
  }
  return p;
}

struct ReferenceCase {
  const char* name;
  int width, height, radius;
  double epsilon;
  bool wrap, holes;
};

class GuidedFilterMatchesReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(GuidedFilterMatchesReference, WithinOneStep) {
  const ReferenceCase& c = GetParam();
  Picture p = randomPicture(c.width, c.height, 11, c.holes);
  const std::vector<uint16_t> expected = reference(p, c.radius, c.epsilon, c.wrap);
  guidedFilter(rowsOf(p), p.map.data(), c.width, c.height, {c.radius, c.epsilon, c.wrap});
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_NEAR(p.map[i], expected[i], 1) << "pixel " << i % c.width << "," << i / c.width;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuidedFilterMatchesReference,
    ::testing::Values(ReferenceCase{"Radius1", 23, 17, 1, 0.001, false, false},
                      ReferenceCase{"Radius1Holes", 29, 70, 1, 0.001, false, true},
                      ReferenceCase{"Radius1WrapHoles", 17, 11, 1, 0.002, true, true},
                      ReferenceCase{"Radius1TinyEpsilon", 23, 17, 1, 0.00001, false, true},
                      ReferenceCase{"Radius1ThreeColumns", 3, 9, 1, 0.001, false, true},
                      ReferenceCase{"Radius1ManyBands", 37, 300, 1, 0.001, false, true},
                      ReferenceCase{"Radius2ManyBands", 21, 260, 2, 0.001, true, true},
                      ReferenceCase{"Radius3Holes", 31, 12, 3, 0.01, false, true},
                      ReferenceCase{"WindowTallerThanImage", 9, 3, 4, 0.001, false, false},
                      ReferenceCase{"OneRow", 40, 1, 2, 0.001, false, true},
                      ReferenceCase{"OneColumn", 1, 25, 2, 0.001, false, false},
                      ReferenceCase{"Wrap", 20, 9, 2, 0.001, true, true},
                      ReferenceCase{"WrapWindowWiderThanImage", 5, 6, 4, 0.01, true, false},
                      ReferenceCase{"RadiusZeroKeepsTheMap", 8, 8, 0, 0.001, false, true}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

// A map made row by row as the filter goes gives the bytes of the same map
// filtered in place, in every band the rows are split into (pixels
// without data keep the made value).
TEST_P(GuidedFilterMatchesReference, RowByRowGivesTheInPlaceBytes) {
  const ReferenceCase& c = GetParam();
  Picture p = randomPicture(c.width, c.height, 5, c.holes);
  std::vector<uint16_t> inPlace = p.map;
  guidedFilter(rowsOf(p), inPlace.data(), c.width, c.height, {c.radius, c.epsilon, c.wrap});
  std::vector<uint16_t> made(p.map.size(), 12345);
  const GuideAndMapRow rows = [&](int y, int32_t* guide, uint16_t* map) {
    for (int x = 0; x < c.width; ++x) {
      guide[x] = p.guide[static_cast<size_t>(y) * c.width + x];
      map[x] = p.map[static_cast<size_t>(y) * c.width + x];
    }
  };
  guidedFilter(rows, made.data(), c.width, c.height, {c.radius, c.epsilon, c.wrap});
  EXPECT_EQ(made, inPlace);
}

// A guide with a dark left and a bright right half; the map is high on
// the left, low on the right, with its step one column off the edge (as
// a weight from a blurred level is). Filtered, the bright column next to
// the edge loses most of the dark side's weight; the dark side keeps it.
TEST(GuidedFilter, MapStepMovesToTheGuideEdge) {
  const int w = 16, h = 6;
  Picture p{w, h, {}, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      p.guide.push_back(x < 8 ? 2000 : 14000);
      p.map.push_back(x < 9 ? 60000 : 5000);
    }
  guidedFilter(rowsOf(p), p.map.data(), w, h, {1, 0.001, false});
  for (int y = 0; y < h; ++y) {
    EXPECT_GT(p.map[y * w + 7], 55000) << "dark side, row " << y;
    EXPECT_LT(p.map[y * w + 8], 45000) << "bright side at the edge, row " << y;
  }
}

// The steepest lines there are: a checkered guide whose windows vary by
// about sqrt(epsilon), under a map that follows it from 0 to full scale.
// Their window sums come near the limits of the narrow sums of 3 x 3
// windows and must still come out exact.
TEST(GuidedFilter, SteepestLinesKeepTheirSums) {
  const int w = 24, h = 20;
  Picture p{w, h, {}, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool up = (x + y) % 2 == 0;
      p.guide.push_back(up ? 8518 : 7482);
      p.map.push_back(up ? 65535 : 0);
    }
  const std::vector<uint16_t> expected = reference(p, 1, 0.001, false);
  guidedFilter(rowsOf(p), p.map.data(), w, h, {1, 0.001, false});
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_NEAR(p.map[i], expected[i], 1) << "pixel " << i % w << "," << i / w;
}

TEST(GuidedFilter, FlatGuideAveragesTheMap) {
  const int w = 9, h = 9;
  Picture p{w, h, std::vector<int32_t>(w * h, 8000), std::vector<uint16_t>(w * h, 1000)};
  p.map[4 * w + 4] = 10000;
  guidedFilter(rowsOf(p), p.map.data(), w, h, {1, 0.001, false});
  // 1000 + 9000 / 9 in the 3 x 3 windows around the peak, averaged again.
  EXPECT_NEAR(p.map[4 * w + 4], 1000 + 9000 / 9, 1);
  EXPECT_NEAR(p.map[0], 1000, 1);
}

TEST(GuidedFilter, PixelsWithoutDataKeepTheirValue) {
  Picture p = randomPicture(12, 10, 3, true);
  const Picture before = p;
  guidedFilter(rowsOf(p), p.map.data(), p.width, p.height, {2, 0.01, false});
  for (size_t i = 0; i < p.map.size(); ++i) {
    if (p.guide[i] < 0) {
      EXPECT_EQ(p.map[i], before.map[i]);
    }
  }
}

}  // namespace
