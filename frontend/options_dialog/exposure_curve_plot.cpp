#include "frontend/options_dialog/exposure_curve_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "frontend/util/app_error.h"
#include "frontend/util/conversions.h"

namespace {

struct Bell {
  double rising;   // exponent on g
  double falling;  // exponent on 1 - g
};

// One bell sampled at g = i / 255, scaled so its peak is 1 and lifted by
// the floor f: (v / max + f - 1) / f. Index 256 stays 0, so a curve still
// rising at the end is seen to fall there.
std::array<double, 257> sampledBell(const Bell& bell, double floor) {
  std::array<double, 257> v{};
  double peak = 0;
  for (int i = 0; i < 256; ++i) {
    const double g = i / 255.0;
    v[i] = std::pow(g, bell.rising) * std::pow(1 - g, bell.falling);
    peak = std::max(peak, v[i]);
  }
  if (!(peak > 0))
    throw AppError(AppErrorCode::CurveTooExtreme, "Curve calculation error...values too extreme to calculate!",
                    "drawExposureCurve");
  for (int i = 0; i < 256; ++i) v[i] = (v[i] / peak + floor - 1) / floor;
  return v;
}

}  // namespace

CurveWeights sampleExposureCurve(const CurveSliderValues& s) {
  const double brightness = std::pow(2.0, s[0] / 10.0);
  const double contrast = 2 * std::pow(2.0, s[1] / 10.0);
  const double shadows = std::pow(2.0, s[2] / 10.0);
  const double highlights = std::pow(2.0, s[3] / 10.0);
  const double floorShadow = std::pow(1.2, s[4] / 10.0);
  const double floorHighlight = std::pow(1.2, s[5] / 10.0);
  const double up = std::max(1.0, brightness);
  const double down = std::min(1.0, brightness);

  const auto shadow = sampledBell({up * contrast * shadows, contrast * shadows / down}, floorShadow);
  const auto highlight =
      sampledBell({up * contrast * highlights, contrast * highlights / down}, floorHighlight);

  // The shadow bell up to its peak, the highlight bell from there on.
  CurveWeights weights{};
  bool pastPeak = false;
  for (int i = 0; i < 256; ++i) {
    if (!pastPeak && shadow[i + 1] < shadow[i]) pastPeak = true;
    weights[i] = std::max(0.0, pastPeak ? highlight[i] : shadow[i]);
  }
  return weights;
}

std::string curveErrorMessage(int number, const std::string& description) {
  return "Error " + formatInt(number) + "\r\n\r\n" + description;
}

int curveReadoutIndex(double x, double width) {
  if (!(width > 0)) return 0;
  const double index = roundHalfEven(x * 256 / width);
  return static_cast<int>(std::clamp(index, 0.0, 255.0));
}

std::string curveReadoutText(const CurveWeights& weights, double x, double width) {
  const int index = curveReadoutIndex(x, width);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, weights[index], std::chars_format::fixed, 5);
  return "x=" + formatInt(index) + ", weight=" + std::string(buf, res.ptr);
}

std::vector<PlotPoint> curvePolyline(const CurveWeights& weights, double width, double height) {
  auto y = [&](double w) { return height - w * height * 0.95; };
  std::vector<PlotPoint> points{{0, y(weights[0])}};
  for (int j = 0; j < 256; ++j) {
    if (j >= 15 && j <= 240 && j % 5 != 0) continue;
    points.push_back({j * width / 256, y(weights[j])});
  }
  return points;
}
