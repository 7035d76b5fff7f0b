// The exposure weight curve: two bells x^e1 (1 - x)^e2 (shadow side) and
// x^e3 (1 - x)^e4 (highlight side), each scaled to peak 1 and lifted by
// its floor, joined where the shadow bell starts to fall.
#include "engine/fusion/weight_curve.h"

#include "engine/base/console.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "engine/base/parallel_rows.h"
#include "engine/imaging/pixel.h"

namespace {

constexpr int CURVE_POINTS = WORK_MAX + 1;  // entries 0..16383 come from the curve

constexpr const char* CHART_ADDRESS = "https://chart.orvane.org/chart?";
constexpr const char* CHART_QUERY =
    "chs=500x350&cht=lc&chxt=x,y,x&chxl=0:|0|128|255|1:|0(Low%20Weight)|1(High%20Weight)|"
    "2:|%20(Dark)|0.5%20(Midtones)|1.0%20(Light)%20&chf=c,lg,0,ffffff,1,000000,0|bg,s,cccccc"
    "&chtt=Orvane%20Exposure%20Weight%20Curve&chts=0000AA,16&chco=ff4444&chls=3,1,0&chd=t:";

// One bell x^e1 (1 - x)^e2 over the curve points, divided by its largest
// value and lifted by floor f: (v / max + f) / (1 + f).
std::vector<double> normalisedBell(double e1, double e2, double f) {
  std::vector<double> bell(CURVE_POINTS);
  // Every point on its own (split over the cores), then the largest.
  forRowRanges(CURVE_POINTS, 16, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const double x = i / static_cast<double>(WORK_MAX);
      bell[i] = std::pow(x, e1) * std::pow(1.0 - x, e2);
    }
  });
  double largest = 0.0;
  for (double v : bell) largest = std::max(largest, v);
  if (!(largest >= DBL_MIN)) {
    // Very steep bells underflow to zero everywhere in the direct form;
    // the same ratios taken through logarithms stay finite.
    double largestLog = -HUGE_VAL;
    for (int i = 0; i < CURVE_POINTS; ++i) {
      const double x = i / static_cast<double>(WORK_MAX);
      bell[i] = e1 * std::log(x) + e2 * std::log1p(-x);
      largestLog = std::max(largestLog, bell[i]);
    }
    for (double& v : bell) v = std::exp(v - largestLog);
    largest = 1.0;
  }
  for (double& v : bell) v = (v / largest + f) / (1.0 + f);
  return bell;
}

}  // namespace

std::vector<uint16_t> computeLinearTable(double gamma) {
  std::vector<uint16_t> table(EXPOSURE_TABLE_SIZE, WORK_MAX);
  forRowRanges(CURVE_POINTS, 8, [&](int begin, int end) {
    for (int i = begin; i < end; ++i)
      table[i] = static_cast<uint16_t>(std::pow(i / static_cast<double>(WORK_MAX), gamma) *
                                       WORK_MAX);
  });
  return table;
}

std::vector<uint16_t> computeWeightCurve(const CurveParams& curve) {
  const double a = std::pow(2.0, static_cast<double>(curve.contrast));
  const double b = std::pow(2.0, static_cast<double>(curve.brightness));
  const double s = std::pow(2.0, static_cast<double>(curve.shadows));
  const double h = std::pow(2.0, static_cast<double>(curve.highlights));
  const double fs = std::pow(1.2, static_cast<double>(curve.floorShadow)) - 1.0;
  const double fh = std::pow(1.2, static_cast<double>(curve.floorHighlight)) - 1.0;
  const double e1 = 2.0 * a * s * std::max(b, 1.0);
  const double e2 = 2.0 * a * s / std::min(b, 1.0);
  const double e3 = 2.0 * a * h * std::max(b, 1.0);
  const double e4 = 2.0 * a * h / std::min(b, 1.0);
  const std::vector<double> shadow = normalisedBell(e1, e2, fs);
  const std::vector<double> highlight = normalisedBell(e3, e4, fh);

  std::vector<uint16_t> table(EXPOSURE_TABLE_SIZE, 65535);
  bool onHighlightSide = false;
  for (int i = 0; i < CURVE_POINTS; ++i) {
    if (!onHighlightSide && i + 1 < CURVE_POINTS && shadow[i] > shadow[i + 1])
      onHighlightSide = true;
    const double v = std::max(onHighlightSide ? highlight[i] : shadow[i], 0.0);
    table[i] = static_cast<uint16_t>(std::round(v * 65535.0));
  }
  return table;
}

ExposureTables buildExposureTables(double gamma, const CurveParams& curve) {
  return ExposureTables{computeLinearTable(gamma), computeWeightCurve(curve)};
}

std::string weightCurveChartData(const std::vector<uint16_t>& curve) {
  std::string data;
  for (int i = 0; i < CURVE_POINTS; i += 320) {
    if (i > 0) data += ',';
    data += std::to_string(curve[i] * 100 / 65535);
  }
  return data;
}

std::string weightCurveReport(const std::vector<uint16_t>& curve) {
  std::string text;
  char line[64];
  for (int i = 0; i < CURVE_POINTS; i += 64) {
    std::snprintf(line, sizeof line, "exposure: %i -> weight: %.5f\n", i / 64,
                  curve[i] / 65535.0);
    text += line;
  }
  text += "\nURL For Exposure Curve Chart:\n\n";
  text += CHART_ADDRESS;
  text += CHART_QUERY;
  text += weightCurveChartData(curve);
  text += "\n\n";
  return text;
}

void printWeightCurve(const std::vector<uint16_t>& curve) {
  const std::string text = weightCurveReport(curve);
  consoleWrite(text);
  std::fflush(stdout);
}
