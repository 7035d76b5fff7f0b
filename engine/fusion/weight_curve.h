// The exposure weight curve and its lookup tables.
//
// linearTable maps a working value to its linear light value (gamma
// removed, 0..16383); weightCurve maps a working value to its exposure
// weight (0..65535). Both have 65536 entries so that any 16-bit value can
// index them; entries from 16384 on are 16383 and 65535.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/options/option_table.h"

// The six parameters of the exposure weight curve, in echo order
// [b,c,s,h,sf,hf].
struct CurveParams {
  float brightness = engineDefault<float>(OptionId::CurveBrightness);
  float contrast = engineDefault<float>(OptionId::CurveContrast);
  float shadows = engineDefault<float>(OptionId::CurveShadows);
  float highlights = engineDefault<float>(OptionId::CurveHighlights);
  float floorShadow = engineDefault<float>(OptionId::CurveFloorShadow);
  float floorHighlight = engineDefault<float>(OptionId::CurveFloorHighlight);
};

constexpr int EXPOSURE_TABLE_SIZE = 65536;

// Both tables of a run.
struct ExposureTables {
  std::vector<uint16_t> linear;  // computeLinearTable(gamma)
  std::vector<uint16_t> weight;  // computeWeightCurve(curve)
};

// Builds both tables of a run from its gamma and curve.
ExposureTables buildExposureTables(double gamma, const CurveParams& curve);
// Prints the curve: 256 "exposure:" lines, then the chart address.
void printWeightCurve(const std::vector<uint16_t>& curve);

// Table builders without side effects (used by buildExposureTables).
std::vector<uint16_t> computeLinearTable(double gamma);
std::vector<uint16_t> computeWeightCurve(const CurveParams& curve);

// The text printWeightCurve writes for a given curve.
std::string weightCurveReport(const std::vector<uint16_t>& curve);
// The 52 comma-separated chart values (percent of full weight).
std::string weightCurveChartData(const std::vector<uint16_t>& curve);
