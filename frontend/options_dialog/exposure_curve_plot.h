// The exposure weight curve as the options dialog plots it: the engine's
// curve evaluated at the 256 brightness values 0..255, from the six curve
// slider positions (each -50..50, the parameter being a tenth of it).
#pragma once

#include <array>
#include <string>
#include <vector>

using CurveSliderValues = std::array<int, 6>;  // brightness, contrast, shadows, highlights, floors
using CurveWeights = std::array<double, 256>;

// The curve for the slider values. Raises AppError AppErrorCode::CurveTooExtreme
// ("Curve calculation error...values too extreme to calculate!", source
// "drawExposureCurve") when either bell is 0 everywhere.
CurveWeights sampleExposureCurve(const CurveSliderValues& sliders);

// The message shown for a failed curve: "Error <n>" and the description.
std::string curveErrorMessage(int number, const std::string& description);

// The weight under the pointer at x of a plot width pixels wide; the index
// round(x * 256 / width) is kept within 0..255.
int curveReadoutIndex(double x, double width);
// "x=<index>, weight=0.01807".
std::string curveReadoutText(const CurveWeights& weights, double x, double width);

struct PlotPoint {
  double x;
  double y;
};
// The polyline of the plot, in the plot's own coordinates (y downwards):
// weight 1 lies 5 % below the top edge. The flat middle of the curve is
// drawn with every fifth sample only.
std::vector<PlotPoint> curvePolyline(const CurveWeights& weights, double width, double height);
