#include "engine/app/validate.h"
#include "engine/base/console.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "common/options/option_table.h"
#include "engine/app/params.h"

namespace {

// Set when normalizeWeights had to fall back to an iteration's defaults.
// Run preparation normalises silently before validation, so the reset is
// remembered here for validateParameters to report.
bool gWeightsReset = false;

// Divides the triple by its sum; false when the result is not a usable
// set of single-precision weights.
bool divideBySum(IterationSettings& it, long double sum) {
  if (sum == 0.0L || !std::isfinite(sum)) return false;
  long double q[3] = {it.exposureWeight / sum, it.contrastWeight / sum, it.saturationWeight / sum};
  for (long double v : q)
    if (std::fabs(v) > FLT_MAX) return false;
  it.exposureWeight = static_cast<float>(q[0]);
  it.contrastWeight = static_cast<float>(q[1]);
  it.saturationWeight = static_cast<float>(q[2]);
  return true;
}

// Out of [low, high], not-a-number included.
bool outside(float value, float low, float high) { return !(value >= low && value <= high); }

// Out of the range the option table gives the option.
bool outsideRange(float value, OptionId id) {
  const OptionRow& row = optionRow(id);
  return outside(value, static_cast<float>(row.minimum), static_cast<float>(row.maximum));
}

bool outsideRange(int value, OptionId id) {
  const OptionRow& row = optionRow(id);
  return value < row.minimum || value > row.maximum;
}

// The curve accepts every value whose integer part lies in its range.
bool curveValueInvalid(float value, OptionId id) { return outsideRange(std::trunc(value), id); }

// Levels values that are no finite number would turn the result black.
void checkLevelsValue(float& value, const char* name, float reset) {
  if (std::isfinite(value)) return;
  consolePrintf("Invalid levels %s value...resetting\n", name);
  value = reset;
}

void checkCurveValue(float& value, OptionId id, const char* name, float reset) {
  if (!curveValueInvalid(value, id)) return;
  consolePrintf("Invalid exposure curve %s value...resetting\n", name);
  value = reset;
}

}  // namespace

int clampNegativeWeights(FusionParams& params) {
  int changed = 0;
  for (int k = 0; k < 2; ++k) {
    IterationSettings& it = params.iteration[k];
    bool negative = false;
    for (float* w : {&it.exposureWeight, &it.contrastWeight, &it.saturationWeight}) {
      if (*w < 0.0f) {
        *w = 0.0f;
        negative = true;
      }
    }
    if (!negative) continue;
    ++changed;
    consolePrintf("Invalid negative weight in iteration %d...resetting to 0\n", k + 1);
  }
  return changed;
}

int normalizeWeights() {
  const FusionParams defaults;
  int changed = 0;
  for (int k = 0; k < 2; ++k) {
    IterationSettings& it = gParams.iteration[k];
    long double sum = (static_cast<long double>(it.exposureWeight) + it.contrastWeight) +
                      it.saturationWeight;
    if (sum == 1.0L) continue;
    ++changed;
    if (!divideBySum(it, sum)) {
      const IterationSettings& d = defaults.iteration[k];
      it.exposureWeight = d.exposureWeight;
      it.contrastWeight = d.contrastWeight;
      it.saturationWeight = d.saturationWeight;
      gWeightsReset = true;
    }
  }
  return changed;
}

void validateParameters() {
  FusionParams& p = gParams;
  const FusionParams defaults;

  if (outsideRange(p.iterations, OptionId::Iterations)) {
    consolePrintf("Invalid iteration count...resetting to %d\n", defaults.iterations);
    p.iterations = defaults.iterations;
  }
  // A negative weight counts as 0 everywhere; say so before normalising.
  clampNegativeWeights(p);
  if (normalizeWeights() > 0 || gWeightsReset)
    consolePrintf("Invalid weights (must sum to 1 for each iteration)...resetting\n");
  gWeightsReset = false;

  for (int k = 0; k < 2; ++k) {
    int& mode = p.iteration[k].combineMode;
    if (!outsideRange(mode, k == 0 ? OptionId::CombineMode1 : OptionId::CombineMode2)) continue;
    consolePrintf("Invalid laplacian combination mode %d...resetting\n", k + 1);
    mode = defaults.iteration[k].combineMode;
  }
  if (outsideRange(p.gamma, OptionId::Gamma)) {
    consolePrintf("Invalid Gamma value...resetting\n");
    p.gamma = defaults.gamma;
  }
  const CurveParams& dc = defaults.curve;
  checkCurveValue(p.curve.contrast, OptionId::CurveContrast, "contrast", dc.contrast);
  checkCurveValue(p.curve.brightness, OptionId::CurveBrightness, "brightness", dc.brightness);
  checkCurveValue(p.curve.shadows, OptionId::CurveShadows, "shadows", dc.shadows);
  checkCurveValue(p.curve.highlights, OptionId::CurveHighlights, "highlights", dc.highlights);
  checkCurveValue(p.curve.floorShadow, OptionId::CurveFloorShadow, "floorShadow", dc.floorShadow);
  checkCurveValue(p.curve.floorHighlight, OptionId::CurveFloorHighlight, "floorHighlight",
                  dc.floorHighlight);
  const LevelsParams& dl = defaults.levelsSettings;
  checkLevelsValue(p.levelsSettings.blackPoint, "black point", dl.blackPoint);
  checkLevelsValue(p.levelsSettings.whitePoint, "white point", dl.whitePoint);
  checkLevelsValue(p.levelsSettings.factor, "factor", dl.factor);
  checkLevelsValue(p.levelsSettings.weight, "weight", dl.weight);
  if (outsideRange(p.jpegQuality, OptionId::JpegQuality)) {
    consolePrintf("Invalid JPEG Quality...resetting\n");
    p.jpegQuality = defaults.jpegQuality;
  }
  if (outsideRange(p.preservationStrength, OptionId::PreservationStrength)) {
    consolePrintf("Invalid highlight constraint threshold...resetting\n");
    p.preservationStrength = defaults.preservationStrength;
  }
  if (p.align.cropToCommonArea && !p.align.enabled) {
    consolePrintf("--align-crop needs --align...ignoring\n");
    p.align.cropToCommonArea = false;
  }
  validateDeghost(p);
  if (!p.focus.enabled && !p.focus.depthMapPath.empty()) {
    consolePrintf("--depth-map needs --focus-stack...ignoring\n");
    p.focus.depthMapPath.clear();
  }
}

void validateDeghost(FusionParams& p) {
  DeghostSettings& d = p.deghost;
  if (d.level == DEGHOST_INVALID) {
    consolePrintf("Invalid deghost level...resetting to medium\n");
    d.level = DEGHOST_MEDIUM;
  }
  const int inputs = static_cast<int>(p.inputNames.size());
  if (d.reference != 0 && (d.reference < 1 || d.reference > inputs)) {
    consolePrintf("Invalid deghost reference frame...resetting to automatic\n");
    d.reference = 0;
  }
  if (!d.enabled()) {
    if (d.reference != 0) consolePrintf("--deghost-ref needs --deghost...ignoring\n");
    if (!d.maskPath.empty()) consolePrintf("--deghost-mask needs --deghost...ignoring\n");
    d = DeghostSettings{};
    return;
  }
  // A focus stack (the final fusion picks the sharpest pixel, or weighs
  // nothing by exposure) has no exposures to choose moving content from.
  const IterationSettings& last = p.iteration[1];
  if (last.combineMode == COMBINE_MAXIMUM || !(last.exposureWeight > 0.0f)) {
    consolePrintf("--deghost works on exposure blends only...ignoring\n");
    d = DeghostSettings{};
  }
}

namespace {

// A shift must be a number, and one that the copy names (ten-thousandths
// of a stop in preview mode) can tell from no shift at all.
bool bracketShiftInvalid(float stops) {
  return !std::isfinite(stops) || (stops != 0.0f && std::fabs(stops) < 0.001f);
}

}  // namespace

void validateBracketing() {
  FusionParams& p = gParams;
  bool invalid = false;
  for (float* stops : {&p.bracketPlus, &p.bracketMinus}) {
    if (!bracketShiftInvalid(*stops)) continue;
    *stops = 0.0f;
    invalid = true;
  }
  if (invalid) consolePrintf("Invalid auto-bracketing value...resetting\n");
}
