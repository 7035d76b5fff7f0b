// The exposure weight curve, the linearisation table and the printed
// curve with its chart address.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fusion/weight_curve.h"
#include "engine/imaging/pixel.h"

namespace {

// Curve entries above this index lie outside the working range.
constexpr int LAST = WORK_MAX;  // last curve entry, 16383

// Splits the text on newlines; std::getline does not yield an empty last line after a trailing
// newline.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Middle of the run of entries at full weight (the curve's peak).
int peakIndex(const std::vector<uint16_t>& curve) {
  // first and last bound the run of entries at 65535. If there is none, both stay -1 and the index
  // returned is -1.
  int first = -1, last = -1;
  for (int i = 0; i <= LAST; ++i)
    if (curve[i] == 65535) {
      if (first < 0) first = i;
      last = i;
    }
  // For an even-length plateau the midpoint rounds down.
  return (first + last) / 2;
}

TEST(WeightCurve, DefaultCurveIsTheLiftedSymmetricBell) {
  const std::vector<uint16_t> c = computeWeightCurve(CurveParams{});
  // There is one entry for every 16-bit input value, including values above the working range.
  ASSERT_EQ(c.size(), 65536u);
  EXPECT_EQ(c[0], 1184);
  EXPECT_EQ(c[8192], 65535);
  EXPECT_EQ(c[LAST], 1184);
  // The default bell is mirror-symmetric over 0..16383.
  for (int i = 0; i <= LAST; ++i) ASSERT_EQ(c[i], c[LAST - i]) << i;
  // Inputs above the working range get full weight.
  for (int i = LAST + 1; i < 65536; ++i) ASSERT_EQ(c[i], 65535) << i;
  EXPECT_NEAR(c[4096], 37400, 100);
}

TEST(WeightCurve, DefaultChartDataIsExact) {
  // The chart data is a coarse sample of the curve, scaled to about 0..100, and is compared as
  // exact text.
  EXPECT_EQ(weightCurveChartData(computeWeightCurve(CurveParams{})),
            "1,2,4,6,9,14,18,23,29,34,40,46,52,58,63,69,74,79,83,87,90,93,96,97,99,99,99,99,98,"
            "96,94,91,88,84,79,75,70,64,59,53,47,41,35,30,24,19,14,10,7,4,2,1");
}

TEST(WeightCurve, CurveParametersMoveNarrowAndLiftTheBell) {
  struct Case {
    const char* name;
    CurveParams params;
    int peakLo, peakHi;  // where the peak (65535) lies
    int index, lo, hi;   // one more entry and its expected range
    int first, last;     // entries 0 and 16383
  };
  const Case cases[] = {
      // brightness 1 moves the peak to about two thirds of the range
      {"brightness 1", {1, 0, 0, 0, 0.1f, 0.1f}, 10900, 10945, 4096, 7500, 7700, 1184, 1184},
      {"brightness -1", {-1, 0, 0, 0, 0.1f, 0.1f}, 5440, 5485, 12288, 7500, 7700, 1184, 1184},
      // contrast 1 narrows the bell: entry 4096 falls to about 21500
      {"contrast 1", {0, 1, 0, 0, 0.1f, 0.1f}, 8180, 8200, 4096, 21400, 21600, 1184, 1184},
      {"contrast -1", {0, -1, 0, 0, 0.1f, 0.1f}, 8180, 8200, 4096, 49300, 49600, 1184, 1184},
      // a larger floor lifts both ends: 0.2 / 1.2 of full weight
      {"floors 1", {0, 0, 0, 0, 1, 1}, 8180, 8200, 4096, 41500, 41800, 10922, 10922},
      // negative lifted values become 0
      {"floors -5", {0, 0, 0, 0, -5, -5}, 8180, 8200, 4096, 0, 0, 0, 0},
      // past the peak the curve follows the (wider) highlight bell
      {"shadows 1 highlights -1", {0, 0, 1, -1, 0.1f, 0.1f}, 8190, 8205, 12288, 49300, 49600,
       1184, 1184},
  };
  // For each case, the plateau midpoint must be at full weight and inside the expected band, and
  // both end entries must match.
  for (const Case& c : cases) {
    const std::vector<uint16_t> curve = computeWeightCurve(c.params);
    const int peak = peakIndex(curve);
    EXPECT_EQ(curve[peak], 65535) << c.name;
    EXPECT_GE(peak, c.peakLo) << c.name;
    EXPECT_LE(peak, c.peakHi) << c.name;
    EXPECT_GE(curve[c.index], c.lo) << c.name;
    EXPECT_LE(curve[c.index], c.hi) << c.name;
    EXPECT_EQ(curve[0], c.first) << c.name;
    EXPECT_EQ(curve[LAST], c.last) << c.name;
  }
}

TEST(WeightCurve, ContrastOneKeepsEndsAndPeak) {
  // Going by the case names above, the positional fields are brightness, contrast, shadows,
  // highlights and the two floors.
  const std::vector<uint16_t> c = computeWeightCurve({0, 1, 0, 0, 0.1f, 0.1f});
  EXPECT_EQ(c[0], 1184);
  EXPECT_EQ(c[8192], 65535);
  EXPECT_NEAR(c[4096], 21500, 100);
}

TEST(WeightCurve, ShadowAndHighlightBellsJoinWhereTheShadowBellStartsToFall) {
  const std::vector<uint16_t> narrow = computeWeightCurve({0, 1, 0, 0, 0.1f, 0.1f});
  const std::vector<uint16_t> wide = computeWeightCurve({0, -1, 0, 0, 0.1f, 0.1f});
  // Shadows 1 and highlights -1 should reproduce the contrast 1 curve below the middle and the
  // contrast -1 curve above it.
  const std::vector<uint16_t> joined = computeWeightCurve({0, 0, 1, -1, 0.1f, 0.1f});
  // Below the middle the shadow bell (narrowed like contrast 1), above it
  // the highlight bell (widened like contrast -1).
  for (int i : {0, 1000, 4096, 8000})
    EXPECT_EQ(joined[i], narrow[i]) << i;
  // These indices are all clearly past the join near 8192, so they use the highlight bell.
  for (int i : {8400, 12288, 16000, LAST})
    EXPECT_EQ(joined[i], wide[i]) << i;
}

TEST(WeightCurve, SteepestAcceptedCurveStaysFiniteWithItsPeakAtFullWeight) {
  // The direct bells underflow to 0 everywhere for these exponents.
  const std::vector<uint16_t> c = computeWeightCurve({5.9f, 5.9f, 5.9f, 5.9f, 0.1f, 0.1f});
  const int peak = peakIndex(c);
  EXPECT_EQ(c[peak], 65535);
  // The steep brightness pushes the peak far toward the top of the range.
  EXPECT_GT(peak, 15000);
  EXPECT_EQ(c[0], 1184);
  // No entry in the working range falls below the floor value, so the curve stays finite and
  // lifted everywhere.
  EXPECT_EQ(*std::min_element(c.begin(), c.begin() + LAST + 1), 1184);
}

TEST(LinearTable, RemovesGammaAndSaturatesAboveTheWorkingRange) {
  // Gamma 2.2 is removed by raising the normalised input to 2.2.
  const std::vector<uint16_t> t = computeLinearTable(2.2);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[LAST], LAST);
  EXPECT_EQ(t[8192], 3566);  // (8192 / 16383)^2.2 * 16383, truncated
  // Inputs beyond the working range clamp to its maximum.
  for (int i = LAST + 1; i < 65536; ++i) ASSERT_EQ(t[i], LAST) << i;
  const std::vector<uint16_t> identity = computeLinearTable(1.0);
  // Gamma 1 leaves every working value unchanged.
  for (int i = 0; i <= LAST; ++i) ASSERT_EQ(identity[i], i) << i;
}

TEST(WeightCurveReport, PrintsTheCurveAndTheChartAddress) {
  const std::vector<std::string> out = lines(weightCurveReport(computeWeightCurve(CurveParams{})));
  // There are 256 exposure lines, then a blank line, the header, a blank line, the URL and a final
  // blank line.
  ASSERT_EQ(out.size(), 256u + 5u);
  EXPECT_EQ(out[0], "exposure: 0 -> weight: 0.01807");
  EXPECT_EQ(out[128], "exposure: 128 -> weight: 1.00000");
  EXPECT_EQ(out[255], "exposure: 255 -> weight: 0.01830");
  EXPECT_EQ(out[256], "");
  EXPECT_EQ(out[257], "URL For Exposure Curve Chart:");
  EXPECT_EQ(out[258], "");
  const std::string& url = out[259];
  // Only the scheme is checked; the host is left open.
  EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  const std::string query =
      "/chart?chs=500x350&cht=lc&chxt=x,y,x&chxl=0:|0|128|255|1:|0(Low%20Weight)|"
      "1(High%20Weight)|2:|%20(Dark)|0.5%20(Midtones)|1.0%20(Light)%20&chf=c,lg,0,ffffff,1,"
      "000000,0|bg,s,cccccc&chtt=Orvane%20Exposure%20Weight%20Curve&chts=0000AA,16&chco="
      "ff4444&chls=3,1,0&chd=t:1,2,4,6,9,14,18,23,29,34,40,46,52,58,63,69,74,79,83,87,90,93,96,"
      "97,99,99,99,99,98,96,94,91,88,84,79,75,70,64,59,53,47,41,35,30,24,19,14,10,7,4,2,1";
  // This guards the substr below against a URL shorter than the query.
  ASSERT_GE(url.size(), query.size());
  EXPECT_EQ(url.substr(url.size() - query.size()), query);
  EXPECT_EQ(url.find('/', 8), url.size() - query.size()) << "host, then /chart";
  EXPECT_EQ(out[260], "");
}

TEST(ExposureTables, BuildUsesGammaAndCurveAndPrintsNothing) {
  CurveParams curve;
  // Contrast 1 makes the curve differ from the default, so the weight table is shown to come from
  // these parameters.
  curve.contrast = 1.0f;
  ::testing::internal::CaptureStdout();
  // Gamma 1 makes the linear table the identity, as the check on entry 1234 relies on.
  const ExposureTables tables = buildExposureTables(1.0, curve);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(tables.linear[1234], 1234);
  EXPECT_EQ(tables.weight[4096], computeWeightCurve(curve)[4096]);
  // The default curve's end weight appears here too, with gamma 2.2.
  EXPECT_EQ(buildExposureTables(2.2, CurveParams{}).weight[0], 1184);
}

TEST(ExposureTables, PrintedCurveIsTheReportOfThatCurve) {
  const std::vector<uint16_t> curve = computeWeightCurve(CurveParams{});
  ::testing::internal::CaptureStdout();
  printWeightCurve(curve);
  // The printed output must equal the report string exactly.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), weightCurveReport(curve));
}

}  // namespace
