// The resampling filters and pixel arithmetic of the pyramids: exact
// agreement with the direct 5 x 5 form, borders, holes, wrap360, odd
// sizes and the component limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/imaging/filter_lanes.h"
#include "engine/imaging/pyramid_filters.h"

#include "tests/engine/image_test_support.h"
#include "tests/engine/pyramid_reference.h"

namespace {

using Image = std::vector<WorkPixel>;

bool samePixel(const WorkPixel& a, const WorkPixel& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Index of the first differing pixel, or -1.
long firstDifference(const Image& a, const Image& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (!samePixel(a[i], b[i])) return static_cast<long>(i);
  return -1;
}

// Random image: components uniform in lo..hi; a pixel is a hole (alpha 0,
// colours kept, as outside a placement) with probability holes; covered
// pixels get alpha 16384 or, now and then, another non-zero value.
Image randomImage(int w, int h, int lo, int hi, double holes, std::mt19937& rng) {
  std::uniform_int_distribution<int> value(lo, hi);
  std::bernoulli_distribution hole(holes);
  std::bernoulli_distribution oddAlpha(0.05);
  Image img(static_cast<size_t>(w) * h);
  for (WorkPixel& p : img) {
    p.r = static_cast<int16_t>(value(rng));
    p.g = static_cast<int16_t>(value(rng));
    p.b = static_cast<int16_t>(value(rng));
    p.a = hole(rng) ? 0 : (oddAlpha(rng) ? static_cast<int16_t>(value(rng) | 1) : ALPHA_OPAQUE);
  }
  return img;
}

Image constantImage(int w, int h, int16_t v) {
  return Image(static_cast<size_t>(w) * h, WorkPixel{v, static_cast<int16_t>(v / 2), 0, ALPHA_OPAQUE});
}

struct Size {
  int w;
  int h;
};

const Size kSizes[] = {{1, 1},  {1, 6},  {6, 1},  {2, 2},  {3, 3},   {5, 3},  {4, 5},
                       {7, 2},  {2, 9},  {16, 8}, {37, 29}, {64, 48}, {101, 7}, {50, 51}};
const double kHoleRates[] = {0.0, 0.3, 0.85, 1.0};

// The filters divide through single-precision floats; the quotient must
// be the integer quotient (truncated toward zero) for every sum they can
// form: |n| <= 400 * 32768 and weights 1..400. Checked next to every
// multiple of the weight, where a rounding error would show, over the
// whole range and most densely at its top, where floats are coarsest.
TEST(FilterDivision, FloatQuotientIsTheTruncatedIntegerQuotient) {
  constexpr int32_t kMaxSum = 400 * 32768;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> anyN(-kMaxSum, kMaxSum);
  for (int32_t d = 1; d <= 400; ++d) {
    const int32_t maxQ = kMaxSum / d;
    std::vector<int32_t> quotients = {0, 1, 2, 3, d, maxQ / 3, maxQ / 2};
    for (int32_t q = std::max(0, maxQ - 300); q <= maxQ; ++q) quotients.push_back(q);
    for (int32_t q : quotients)
      for (int32_t delta : {-1, 0, 1, d / 2, d - 1}) {
        const int64_t n64 = int64_t{q} * d + delta;
        if (n64 > kMaxSum || n64 < -kMaxSum) continue;
        const auto n = static_cast<int32_t>(n64);
        ASSERT_EQ(floatQuotient(n, d), n / d) << n << " / " << d;
        ASSERT_EQ(floatQuotient(-n, d), -n / d) << -n << " / " << d;
      }
    for (int i = 0; i < 2000; ++i) {
      const int32_t n = anyN(rng);
      ASSERT_EQ(floatQuotient(n, d), n / d) << n << " / " << d;
    }
  }
}

// Every filter output goes through normalisedPixel; check it on its own
// against the integer quotient, including the alpha of an empty window.
// Every filter output goes through normalisedPixel: each component is
// the integer quotient of its sum by the weight; weight 0 gives an empty
// pixel.
TEST(FilterDivision, NormalisedPixelDividesEveryComponentByTheWeight) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> weight(1, 400);
  std::uniform_int_distribution<int> value(-32768, 32767);
  for (int i = 0; i < 200000; ++i) {
    const int32_t w = weight(rng);
    int32_t s[3];
    for (int32_t& v : s) {
      // A mean component times the weight, plus a remainder below the weight.
      const int32_t mean = value(rng);
      v = w * mean + (mean >= 0 ? 1 : -1) * (value(rng) & 0x7fff) % w;
    }
    const WorkPixel p = normalisedPixel(filterSums(s[0], s[1], s[2], w));
    ASSERT_EQ(p.r, s[0] / w) << s[0] << " / " << w;
    ASSERT_EQ(p.g, s[1] / w) << s[1] << " / " << w;
    ASSERT_EQ(p.b, s[2] / w) << s[2] << " / " << w;
    ASSERT_EQ(p.a, ALPHA_OPAQUE);
  }
  const WorkPixel empty = normalisedPixel(noSums());
  EXPECT_TRUE(empty.r == 0 && empty.g == 0 && empty.b == 0 && empty.a == 0);
  const WorkPixel extreme = normalisedPixel(filterSums(-32768 * 400, 32767 * 400, 0, 400));
  EXPECT_EQ(extreme.r, -32768);
  EXPECT_EQ(extreme.g, 32767);
}

TEST(LevelSize, HalvesRoundingUpAtEveryStep) {
  const int expected[] = {101, 51, 26, 13, 7, 4, 2, 1, 1};
  for (int n = 0; n < 9; ++n) {
    EXPECT_EQ(levelSize(101, 5, n).width, expected[n]) << n;
  }
  EXPECT_EQ(levelSize(5, 3, 1).width, 3);
  EXPECT_EQ(levelSize(5, 3, 1).height, 2);
  EXPECT_EQ(levelSize(6000, 4000, 3).width, 750);
  EXPECT_EQ(levelSize(6000, 4000, 3).height, 500);
}

// The fast filters against the direct 5 x 5 form: every size, hole rate
// and wrap setting, with components over the whole signed range.
TEST(PyramidFilters, ReduceIsIdenticalToDirectForm) {
  std::mt19937 rng(11);
  for (const Size s : kSizes)
    for (double holes : kHoleRates)
      for (bool wrap : {false, true})
        for (int lo : {0, -32768}) {
          const Image src = randomImage(s.w, s.h, lo, lo == 0 ? WORK_MAX : 32767, holes, rng);
          const LevelDims d = levelSize(s.w, s.h, 1);
          Image fast(static_cast<size_t>(d.width) * d.height, WorkPixel{1, 2, 3, 4});
          Image direct(fast.size(), WorkPixel{5, 6, 7, 8});
          reduceLevel(src.data(), s.w, s.h, fast.data(), wrap);
          reference::reduceLevel(src.data(), s.w, s.h, direct.data(), wrap);
          ASSERT_EQ(firstDifference(fast, direct), -1)
              << s.w << "x" << s.h << " holes " << holes << " wrap " << wrap << " lo " << lo;
        }
}

TEST(PyramidFilters, ExpandIsIdenticalToDirectFormForEveryOperation) {
  std::mt19937 rng(12);
  for (const Size s : kSizes)
    for (double holes : kHoleRates)
      for (bool wrap : {false, true})
        for (int op : {PIXELS_ADD, PIXELS_SUBTRACT, PIXELS_COPY}) {
          const LevelDims d = levelSize(s.w, s.h, 1);
          const Image coarse = randomImage(d.width, d.height, -32768, 32767, holes, rng);
          const Image fine = randomImage(s.w, s.h, -32768, 32767, holes / 2, rng);
          Image fast = fine;
          Image direct = fine;
          expandLevel(coarse.data(), s.w, s.h, fast.data(), op, wrap);
          reference::expandLevel(coarse.data(), s.w, s.h, direct.data(), op, wrap);
          ASSERT_EQ(firstDifference(fast, direct), -1)
              << s.w << "x" << s.h << " holes " << holes << " wrap " << wrap << " op " << op;
        }
}

// Span ends worth trying in a row of w pixels: both edges, both parities
// next to them and the middle.
std::vector<int> spanEnds(int w) {
  std::vector<int> ends;
  for (int x : {0, 1, 2, 3, w / 2, w / 2 + 1, w - 3, w - 2, w - 1, w})
    if (x >= 0 && x <= w && (ends.empty() || x > ends.back())) ends.push_back(x);
  return ends;
}

TEST(PyramidFilters, RowSpanIsTheLevelExpansionReadingOnlyItsRowsAndColumns) {
  std::mt19937 rng(21);
  const WorkPixel poison{9999, -9999, 9999, ALPHA_OPAQUE};
  const WorkPixel untouched{1, 2, 3, 4};
  for (const Size s : kSizes)
    for (double holes : kHoleRates)
      for (bool wrap : {false, true}) {
        const LevelDims d = levelSize(s.w, s.h, 1);
        const Image coarse = randomImage(d.width, d.height, -32768, 32767, holes, rng);
        Image whole(static_cast<size_t>(s.w) * s.h);
        expandLevel(coarse.data(), s.w, s.h, whole.data(), PIXELS_COPY, wrap);
        const std::vector<int> ends = spanEnds(s.w);
        for (int y = 0; y < s.h; ++y)
          // Right to left, so that a span never follows a wider one of
          // the same row and sums left from another call would show.
          for (size_t b = ends.size() - 1; b-- > 0;)
            for (size_t e = b + 1; e < ends.size(); ++e) {
              const int xBegin = ends[b], xEnd = ends[e];
              // Only the coarse rows and columns the span reads hold data.
              const int firstRow = std::max(0, y % 2 == 0 ? y / 2 - 1 : (y - 1) / 2);
              const int lastRow = std::min(d.height - 1, (y + 2) / 2);
              int firstColumn = std::max(0, xBegin % 2 == 0 ? xBegin / 2 - 1 : (xBegin - 1) / 2);
              int lastColumn =
                  std::min(d.width - 1, (xEnd - 1) % 2 == 0 ? (xEnd - 1) / 2 + 1 : xEnd / 2);
              if (wrap) firstColumn = 0, lastColumn = d.width - 1;
              Image part(static_cast<size_t>(lastRow - firstRow + 1) * d.width, poison);
              for (int r = firstRow; r <= lastRow; ++r)
                for (int c = firstColumn; c <= lastColumn; ++c)
                  part[static_cast<size_t>(r - firstRow) * d.width + c] =
                      coarse[static_cast<size_t>(r) * d.width + c];
              Image out(static_cast<size_t>(s.w), untouched);
              expandRowSpan(part.data(), firstRow, s.w, s.h, y, wrap, xBegin, xEnd, out.data());
              for (int x = 0; x < s.w; ++x) {
                const bool inside = x >= xBegin && x < xEnd;
                const WorkPixel& want = inside ? whole[static_cast<size_t>(y) * s.w + x] : untouched;
                ASSERT_TRUE(samePixel(out[static_cast<size_t>(x)], want))
                    << s.w << "x" << s.h << " holes " << holes << " wrap " << wrap << " row " << y
                    << " span " << xBegin << ".." << xEnd << " pixel " << x;
              }
            }
      }
}

TEST(PyramidFilters, ConstantImageReducesAndExpandsToItselfIncludingBorders) {
  for (const Size s : kSizes)
    for (bool wrap : {false, true}) {
      const Image src = constantImage(s.w, s.h, 12345);
      const LevelDims d = levelSize(s.w, s.h, 1);
      Image reduced(static_cast<size_t>(d.width) * d.height);
      reduceLevel(src.data(), s.w, s.h, reduced.data(), wrap);
      EXPECT_EQ(firstDifference(reduced, constantImage(d.width, d.height, 12345)), -1)
          << s.w << "x" << s.h << " wrap " << wrap;
      Image expanded(src.size());
      expandLevel(reduced.data(), s.w, s.h, expanded.data(), PIXELS_COPY, wrap);
      EXPECT_EQ(firstDifference(expanded, src), -1) << s.w << "x" << s.h << " wrap " << wrap;
    }
}

TEST(PyramidFilters, WindowWithoutCoveredPixelGivesEmptyPixel) {
  // Only the top-left pixel is covered; every other pixel holds colour
  // data that must not leak into the result.
  Image src(20 * 20, WorkPixel{9000, 9000, 9000, 0});
  src[0] = {100, 200, 300, ALPHA_OPAQUE};
  Image reduced(10 * 10, WorkPixel{1, 1, 1, 1});
  reduceLevel(src.data(), 20, 20, reduced.data(), false);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const WorkPixel& p = reduced[y * 10 + x];
      if (x <= 1 && y <= 1) {
        EXPECT_TRUE(samePixel(p, {100, 200, 300, ALPHA_OPAQUE})) << x << "," << y;
      } else {
        EXPECT_TRUE(samePixel(p, {0, 0, 0, 0})) << x << "," << y;
      }
    }
  // Expanding an all-empty level gives empty pixels; subtracting it leaves
  // the fine colours but makes the Laplacian pixel empty.
  const Image empty(3 * 2, WorkPixel{500, 500, 500, 0});
  Image fine = constantImage(5, 3, 1000);
  expandLevel(empty.data(), 5, 3, fine.data(), PIXELS_SUBTRACT, false);
  for (const WorkPixel& p : fine) EXPECT_TRUE(samePixel(p, {1000, 500, 0, 0}));
}

TEST(PyramidFilters, Wrap360CarriesColumnZeroToBothEndsOfTheNextLevel) {
  Image src(16 * 8, WorkPixel{0, 0, 0, ALPHA_OPAQUE});
  for (int y = 0; y < 8; ++y) src[y * 16] = {WORK_MAX, WORK_MAX, WORK_MAX, ALPHA_OPAQUE};
  Image joined(8 * 4), plain(8 * 4);
  reduceLevel(src.data(), 16, 8, joined.data(), true);
  reduceLevel(src.data(), 16, 8, plain.data(), false);
  for (int y = 0; y < 4; ++y) {
    EXPECT_GT(joined[y * 8].r, 0) << y;
    EXPECT_GT(joined[y * 8 + 7].r, 0) << y;  // column 15 = 2*7+1, 16 wraps to 0
    EXPECT_EQ(joined[y * 8 + 7].r, WORK_MAX * 1 / 20) << y;
    EXPECT_GT(plain[y * 8].r, 0) << y;
    EXPECT_EQ(plain[y * 8 + 7].r, 0) << y;
  }
  // The left-end weight: columns -2..2 with 1,5,8,5,1, column 0 bright.
  EXPECT_EQ(joined[0].r, WORK_MAX * 8 / 20);
  // Without wrap the window is columns 0..2 only: weight 8 of 14.
  EXPECT_EQ(plain[0].r, WORK_MAX * 8 / 14);
}

TEST(PyramidFilters, OddSizesFiveByThreeReduceToThreeByTwoAndBack) {
  // Coarse 3 x 2 level with only column 2 bright: fine column 4 reads
  // coarse columns 1 and 2 (weights 1 and 8), with wrap360 also coarse
  // column 0 for the position beyond the right edge (weight 1).
  Image coarse(3 * 2, WorkPixel{0, 0, 0, ALPHA_OPAQUE});
  coarse[2] = coarse[5] = {1000, 1000, 1000, ALPHA_OPAQUE};
  for (bool wrap : {false, true}) {
    Image fine(5 * 3);
    expandLevel(coarse.data(), 5, 3, fine.data(), PIXELS_COPY, wrap);
    for (int y = 0; y < 3; ++y) {
      EXPECT_EQ(fine[y * 5 + 4].r, wrap ? 8000 / 10 : 8000 / 9) << y;
      EXPECT_EQ(fine[y * 5 + 4].a, ALPHA_OPAQUE);
      EXPECT_EQ(fine[y * 5 + 3].r, 5000 / 10) << y;  // columns 1 and 2, 5 and 5
      // Fine column 0 reads coarse columns 0 and 1, with wrap360 also the
      // last coarse column (2) in place of column -1.
      EXPECT_EQ(fine[y * 5].r, wrap ? 1000 / 10 : 0) << y;
    }
  }
  std::mt19937 rng(5);
  const Image src = randomImage(5, 3, 0, WORK_MAX, 0.0, rng);
  Image reduced(3 * 2);
  reduceLevel(src.data(), 5, 3, reduced.data(), false);
  // Bottom-right coarse pixel (2, 1): source rows 0..2, columns 2..4.
  int32_t sw = 0, sr = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 2; c < 5; ++c) {
      const int32_t k = reference::K1[r - 2 + 2] * reference::K1[c - 4 + 2];
      sw += k;
      sr += k * src[r * 5 + c].r;
    }
  EXPECT_EQ(reduced[5].r, sr / sw);
}

TEST(CombinePixels, AppliesOperationLimitsAndAlphaRules) {
  struct Case {
    WorkPixel a, b;
    int op;
    WorkPixel expected;
  };
  const Case cases[] = {
      {{30000, 1, -5, ALPHA_OPAQUE}, {30000, 2, 5, ALPHA_OPAQUE}, PIXELS_ADD, {32767, 3, 0, ALPHA_OPAQUE}},
      {{-30000, 0, 0, ALPHA_OPAQUE}, {30000, 0, 0, ALPHA_OPAQUE}, PIXELS_SUBTRACT, {-32767, 0, 0, ALPHA_OPAQUE}},
      {{-32768, -32768, 0, 1}, {-32768, 32767, 0, 7}, PIXELS_ADD, {-32767, -1, 0, ALPHA_OPAQUE}},
      {{32767, 0, 0, ALPHA_OPAQUE}, {-32768, 0, 0, ALPHA_OPAQUE}, PIXELS_SUBTRACT, {32767, 0, 0, ALPHA_OPAQUE}},
      {{100, 200, 300, ALPHA_OPAQUE}, {10, 20, 30, 0}, PIXELS_SUBTRACT, {90, 180, 270, 0}},
      {{100, 200, 300, 0}, {10, 20, 30, ALPHA_OPAQUE}, PIXELS_ADD, {110, 220, 330, 0}},
      {{100, 200, 300, ALPHA_OPAQUE}, {-10, 20, 30, 0}, PIXELS_COPY, {-10, 20, 30, 0}},
      {{100, 200, 300, 0}, {10, 20, 30, 99}, PIXELS_COPY, {10, 20, 30, 99}},
  };
  for (const Case& c : cases) {
    WorkPixel out{};
    combinePixels(&c.a, &c.b, &out, 1, c.op);
    EXPECT_TRUE(samePixel(out, c.expected))
        << "op " << c.op << " got " << out.r << "," << out.g << "," << out.b << "," << out.a;
    WorkPixel inPlace = c.a;
    combinePixels(&inPlace, &c.b, &inPlace, 1, c.op);
    EXPECT_TRUE(samePixel(inPlace, c.expected)) << "in place, op " << c.op;
  }
}

TEST(CombinePixels, WholeRowsMatchThePixelRuleIncludingOddTails) {
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_int_distribution<int> value(-32768, 32767);
  const int16_t extremes[] = {-32768, -32767, 32767, 0, 1, -1};
  auto component = [&]() {
    const int k = pick(rng);
    return k < 3 ? extremes[value(rng) & 3 ? k : k + 3] : static_cast<int16_t>(value(rng));
  };
  for (int count : {1, 2, 3, 37, 64}) {
    Image a(count), b(count);
    for (int i = 0; i < count; ++i) {
      a[i] = {component(), component(), component(), static_cast<int16_t>(pick(rng) < 2 ? 0 : component() | 1)};
      b[i] = {component(), component(), component(), static_cast<int16_t>(pick(rng) < 2 ? 0 : component() | 1)};
    }
    for (int op : {PIXELS_ADD, PIXELS_SUBTRACT, PIXELS_COPY}) {
      Image out = a;
      combinePixels(out.data(), b.data(), out.data(), count, op);
      for (int i = 0; i < count; ++i) {
        const int sign = op == PIXELS_ADD ? 1 : -1;
        const WorkPixel expected =
            op == PIXELS_COPY
                ? b[i]
                : reference::limited(a[i].r + sign * b[i].r, a[i].g + sign * b[i].g,
                                     a[i].b + sign * b[i].b,
                                     (a[i].a != 0 && b[i].a != 0) ? ALPHA_OPAQUE : 0);
        ASSERT_TRUE(samePixel(out[i], expected)) << "count " << count << " op " << op << " at " << i;
      }
    }
  }
}

TEST(CombinePixels, UnknownOperationIsFatal) {
  WorkPixel a{}, b{};
  EXPECT_ENGINE_ERROR(combinePixels(&a, &b, &a, 1, 3), 1, "^Fatal Error: ");
  Image coarse(1), fine(1);
  EXPECT_ENGINE_ERROR(expandLevel(coarse.data(), 1, 1, fine.data(), -1, false), 1,
                      "^Fatal Error: ");
}

}  // namespace
