/*
 * Converts between a levels factor and the mid marker's fraction of the black-to-white span, and
 * formats the caption; factorForSliderPosition inverts sliderPositionForFactor numerically.
 */
#include "frontend/options_dialog/levels_factor.h"

#include <cmath>

#include "frontend/util/conversions.h"
#include "frontend/util/gui_services.h"

double sliderPositionForFactor(float f) {
  // Zero is replaced because 1 / f would divide by zero.
  if (f == 0) f = 0.01f;
  const double factor = f;
  return 0.5 * std::pow(0.5, 1 / factor) + 0.5 * (1 - std::pow(0.5, factor));
}

double factorForSliderPosition(float p) {
  double f = 1;
  double step = 0.5;
  for (int round = 0; round < 100; ++round) {
    const float v = static_cast<float>(sliderPositionForFactor(static_cast<float>(f)));
    if (std::fabs(v - p) < 0.005f) return f;
    // The position grows with f, so overshooting (v above p) turns the step negative and halves
    // it, narrowing the search around p.
    if ((v > p && step > 0) || (v <= p && step < 0)) step = -step / 2;
    f += step;
    if (f < 0.001) f = 0.001;
  }
  debugLog("factorForSliderPosition error: iteration did't converge");
  return 1;
}

std::string levelsCaption(const LevelsValues& v) {
  auto whole = [](double x) { return formatInt(static_cast<long long>(roundHalfEven(x))); };
  return "Adjustment: Black=" + whole(255.0 * v.blackPoint) + "    Stops=" + formatFixed2(v.factor) +
         "    White=" + whole(255.0 * v.whitePoint);
}
