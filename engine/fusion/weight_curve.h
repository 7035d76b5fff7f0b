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

#include "engine/app/params.h"

constexpr int EXPOSURE_TABLE_SIZE = 65536;

// Builds both process-wide tables from gParams (gamma, curve) and, when
// gParams.printCurve is set, prints the curve. Called once per run.
void buildExposureTables();
// Prints the curve: 256 "exposure:" lines, then the chart address.
void printWeightCurve();

// The process-wide tables (valid after buildExposureTables).
const uint16_t* linearTable();
const uint16_t* weightCurve();

// Table builders without side effects (used by buildExposureTables).
std::vector<uint16_t> computeLinearTable(double gamma);
std::vector<uint16_t> computeWeightCurve(const CurveParams& curve);

// The text printWeightCurve writes for a given curve.
std::string weightCurveReport(const std::vector<uint16_t>& curve);
// The 52 comma-separated chart values (percent of full weight).
std::string weightCurveChartData(const std::vector<uint16_t>& curve);
