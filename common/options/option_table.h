// The engine's options in one table that the engine and the front end both
// read: each row names an option's flag, the kind of value it takes, the
// range the engine accepts, the engine's default, the line the engine's
// usage text gives it, where the front end stores it and the front end's
// default for a fresh configuration. Defaults are written here and nowhere
// else; the rows are constexpr so they can initialise struct members.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// One per row, in the order of the table.
enum class OptionId {
  ExposureThreshold,
  Gamma,
  WrapAround,
  KeepFocusBlended,
  LevelShift,
  Iterations,
  JpegQuality,
  Compression,
  OutputBits,
  YccColourSpace,
  Align,
  AlignCrop,
  CopyMetadata,
  HaloFree,
  FocusStack,
  Deghost,
  DeghostReference,
  BracketUp,
  BracketDown,
  ExposureWeight1,
  ExposureWeight2,
  ContrastWeight1,
  ContrastWeight2,
  SaturationWeight1,
  SaturationWeight2,
  CombineMode1,
  CombineMode2,
  CurveBrightness,
  CurveContrast,
  CurveShadows,
  CurveHighlights,
  CurveFloorShadow,
  CurveFloorHighlight,
  LevelsBlackPoint,
  LevelsWhitePoint,
  LevelsFactor,
  LevelsWeight,
  NoiseLumaThreshold,
  NoiseLumaFactor,
  NoiseLumaLevels,
  NoiseColourThreshold,
  NoiseColourFactor,
  NoiseColourLevels,
  NoiseRadius,
  PreservationStrength,
  ExposureBlendLevels,
  ExposureWeightMode,
  PreviewScale,
};

enum class OptionType {
  Switch,   // no value: present or not
  Integer,  // a whole number
  Decimal,  // a decimal number
  Choice,   // one of a few values, numbered from 0
};

// How a front-end value becomes the engine's.
enum class FrontEndUnit {
  Same,              // the engine's own value
  Percent,           // percent of the engine's fraction: 10 -> 0.10
  RemainingPercent,  // percent taken away, the engine keeps the rest: 60 -> 0.40
};

struct OptionRow {
  OptionId id;
  const char* flag;       // as typed on the command line
  const char* otherFlag;  // a second spelling or the form for both iterations; may be null
  OptionType type;
  // The range the engine validates; both 0 where it validates none.
  double minimum;
  double maximum;
  double engineDefault;   // for a Switch: 1 when the option's effect is there without it
  // The lines of the usage text for the option's flags (printf form, a
  // default as its one conversion); null where the text has none.
  const char* usageLine;
  // Where the front end stores the value; null for options it never sets.
  const char* settingsSection;
  const char* settingsKey;
  double frontEndDefault;  // in the front end's unit
  FrontEndUnit frontEndUnit;

  constexpr bool hasRange() const { return minimum != 0.0 || maximum != 0.0; }
  constexpr bool storedByFrontEnd() const { return settingsKey != nullptr; }
};

// The names --compression takes, in the order of the front end's choice
// numbers; the first is the engine's default.
inline constexpr std::array<const char*, 3> kCompressionNames = {"LZW", "DEFLATE", "NONE"};

// The names --deghost=... takes for the levels 1, 2 and 3.
inline constexpr std::array<const char*, 3> kDeghostLevelNames = {"low", "medium", "high"};

inline constexpr OptionRow kOptionTable[] = {
    // id, flag, other flag, type, min, max, engine default, usage line,
    // settings section, key, front-end default, front-end unit
    {OptionId::ExposureThreshold, "-e", nullptr, OptionType::Decimal, 0, 0, 0.33,
     "  -e n         Exposure difference threshold in stops. Default=%.2f\n",
     "Fusion", "exposureDiffThreshold", 0.33, FrontEndUnit::Same},
    {OptionId::Gamma, "-k", nullptr, OptionType::Decimal, 0.5, 10, 2.2,
     "  -k n         Gamma: Used to compute relative exposures. Default=%.2f\n",
     "Fusion", "gamma", 2.2, FrontEndUnit::Same},
    {OptionId::WrapAround, "-w", nullptr, OptionType::Switch, 0, 0, 0,
     "  -w             Blend across -180/+180 boundary (for 360 degree images)\n",
     "Output", "wrap360", 0, FrontEndUnit::Same},
    {OptionId::KeepFocusBlended, "-f", nullptr, OptionType::Switch, 0, 0, 0,
     "  -f           Keep fused images produced after 1st iteration\n",
     "Output", "keepFocusBlended", 0, FrontEndUnit::Same},
    // A signed value shifts the automatic level count; 0 keeps it.
    {OptionId::LevelShift, "-l", nullptr, OptionType::Integer, 0, 0, 0,
     "  -l n           Specify number of levels to use.\n",
     "Fusion", "pyramidLevels", 0, FrontEndUnit::Same},
    {OptionId::Iterations, "-p", "--wIterations", OptionType::Integer, 1, 2, 2,
     "  -p n           Number of fusion iterations (1 or 2). Default=%d\n",
     "Fusion", "iterationCount", 2, FrontEndUnit::Same},
    {OptionId::JpegQuality, "-j", nullptr, OptionType::Integer, 1, 100, 90, nullptr,
     "Output", "jpegQuality", 90, FrontEndUnit::Same},
    {OptionId::Compression, "--compression", nullptr, OptionType::Choice, 0, 2, 0,
     "  --compression  LZW, DEFLATE, NONE (default=LZW)\n",
     "Output", "compression", 0, FrontEndUnit::Same},
    // 0: the depth of the inputs.
    {OptionId::OutputBits, "-a", nullptr, OptionType::Integer, 0, 0, 0,
     "  -a n           Output bit depth. Valid choices = 8 or 16.\n",
     "Output", "outputBitDepth", 0, FrontEndUnit::Same},
    {OptionId::YccColourSpace, "-c", nullptr, OptionType::Switch, 0, 0, 0, nullptr,
     "Fusion", "colorSpace", 0, FrontEndUnit::Same},
    // 0 off, 1 shift/rotation/scale, 2 perspective.
    {OptionId::Align, "--align", "--align=perspective", OptionType::Choice, 0, 2, 0,
     "  --align        Align hand-held frames to the middle one (shift, rotation, scale)\n"
     "  --align=perspective  Align with a full perspective model\n",
     "Fusion", "alignImages", 0, FrontEndUnit::Same},
    {OptionId::AlignCrop, "--align-crop", nullptr, OptionType::Switch, 0, 0, 0,
     "  --align-crop   Crop the aligned result to the area every frame covers\n",
     "Fusion", "alignCrop", 0, FrontEndUnit::Same},
    // The frames' metadata is copied unless the option is given.
    {OptionId::CopyMetadata, "--no-metadata", nullptr, OptionType::Switch, 0, 0, 1,
     "  --no-metadata  Leave the frames' EXIF, XMP and IPTC out of the result\n",
     "Output", "copyMetadata", 1, FrontEndUnit::Same},
    // Off on the bare command line, so stored commands keep their results;
    // on in a fresh configuration of the front end.
    {OptionId::HaloFree, "--halo-free", nullptr, OptionType::Switch, 0, 0, 0,
     "  --halo-free    Exposure blend without halos around bright lights (more\n"
     "                 levels, colour-aware and edge-aware weights, soft range ends)\n",
     "Fusion", "reduceHalos", 1, FrontEndUnit::Same},
    {OptionId::FocusStack, "--focus-stack", nullptr, OptionType::Switch, 0, 0, 0,
     "  --focus-stack  Focus blend from a map of the sharpest frame at every pixel\n"
     "                 (sharp edges without glow from the blurred frames)\n",
     "Fusion", "focusStack", 1, FrontEndUnit::Same},
    // 0 off, 1 low, 2 medium, 3 high.
    {OptionId::Deghost, "--deghost", "--deghost=", OptionType::Choice, 0, 3, 0,
     "  --deghost[=low|medium|high]  Remove ghosts of moving objects (default medium)\n",
     "Fusion", "deghostLevel", 0, FrontEndUnit::Same},
    // 0: the best-exposed frame.
    {OptionId::DeghostReference, "--deghost-ref", nullptr, OptionType::Integer, 0, 0, 0,
     "  --deghost-ref n  Take moving objects from input n (default: best-exposed frame)\n",
     nullptr, nullptr, 0, FrontEndUnit::Same},
    // -b takes a signed shift; each side has a value of its own.
    {OptionId::BracketUp, "-b", nullptr, OptionType::Decimal, 0, 0, 0,
     "  -b [+,-]n      Auto-bracket each exposure by +n, -n or +/-n stops\n",
     "Fusion", "bracketUp", 0, FrontEndUnit::Same},
    {OptionId::BracketDown, "-b", nullptr, OptionType::Decimal, 0, 0, 0, nullptr,
     "Fusion", "bracketDown", 0, FrontEndUnit::Same},
    {OptionId::ExposureWeight1, "--wExposure1", nullptr, OptionType::Decimal, 0, 0, 0,
     "  --wExposure1 n   Weight for well-exposed pixels for iteration 1. Default=%.2f\n",
     "Fusion", "weightExposure1", 0, FrontEndUnit::Same},
    {OptionId::ExposureWeight2, "--wExposure2", "--wExposure", OptionType::Decimal, 0, 0, 1,
     "  --wExposure2 n   Weight for well-exposed pixels for iteration 2. Default=%.2f\n"
     "  --wExposure  n   Weight for well-exposed pixels for iteration 1 & 2\n",
     "Fusion", "weightExposure2", 1, FrontEndUnit::Same},
    {OptionId::ContrastWeight1, "--wContrast1", nullptr, OptionType::Decimal, 0, 0, 1,
     "  --wContrast1 n   Weight for contrasty pixels for iteration 1. Default=%.2f\n",
     "Fusion", "weightContrast1", 1, FrontEndUnit::Same},
    {OptionId::ContrastWeight2, "--wContrast2", "--wContrast", OptionType::Decimal, 0, 0, 0,
     "  --wContrast2 n   Weight for contrasty pixels for iteration 2. Default=%.2f\n"
     "  --wContrast  n   Weight for contrasty pixels for iteration 1 & 2\n",
     "Fusion", "weightContrast2", 0, FrontEndUnit::Same},
    {OptionId::SaturationWeight1, "--wSaturation1", nullptr, OptionType::Decimal, 0, 0, 0,
     "  --wSaturation1 n Weight for saturated pixels in iteration 1. Default=%.2f\n",
     "Fusion", "weightSaturation1", 0, FrontEndUnit::Same},
    {OptionId::SaturationWeight2, "--wSaturation2", "--wSaturation", OptionType::Decimal, 0, 0, 0,
     "  --wSaturation2 n Weight for saturated pixels in iteration 2. Default=%.2f\n"
     "  --wSaturation  n Weight for saturated pixels in iteration 1 & 2\n",
     "Fusion", "weightSaturation2", 0, FrontEndUnit::Same},
    // 0 weighted average, 1 maximum, 2 hybrid.
    {OptionId::CombineMode1, "--wMode1", nullptr, OptionType::Choice, 0, 2, 1,
     "  --wMode1 n       Laplacian combination mode for iteration 1. Default=%d\n",
     "Fusion", "weightCombineMode1", 1, FrontEndUnit::Same},
    {OptionId::CombineMode2, "--wMode2", "--wMode", OptionType::Choice, 0, 2, 0,
     "  --wMode2 n       Laplacian combination mode for iteration 2. Default=%d\n"
     "  --wMode n        Laplacian combination mode for both iterations.\n",
     "Fusion", "weightCombineMode2", 0, FrontEndUnit::Same},
    // The curve accepts every value whose integer part lies in the range.
    {OptionId::CurveBrightness, "--cBr", nullptr, OptionType::Decimal, -5, 5, 0,
     "  --cBr n      Brightness: Determines center of weight curve.\n",
     "ExposureCurve", "curveBrightness", 0, FrontEndUnit::Same},
    {OptionId::CurveContrast, "--cCo", nullptr, OptionType::Decimal, -5, 5, 0,
     "  --cCo n      Contrast: Specifies width/spread of weight curve.\n",
     "ExposureCurve", "curveContrast", 0, FrontEndUnit::Same},
    {OptionId::CurveShadows, "--cSh", nullptr, OptionType::Decimal, -5, 5, 0, nullptr,
     "ExposureCurve", "curveShadows", 0, FrontEndUnit::Same},
    {OptionId::CurveHighlights, "--cHi", nullptr, OptionType::Decimal, -5, 5, 0, nullptr,
     "ExposureCurve", "curveHighlights", 0, FrontEndUnit::Same},
    {OptionId::CurveFloorShadow, "--cFs", nullptr, OptionType::Decimal, -5, 5, 0.1, nullptr,
     "ExposureCurve", "curveFloorShadow", 0.1, FrontEndUnit::Same},
    {OptionId::CurveFloorHighlight, "--cFh", nullptr, OptionType::Decimal, -5, 5, 0.1, nullptr,
     "ExposureCurve", "curveFloorHighlight", 0.1, FrontEndUnit::Same},
    {OptionId::LevelsBlackPoint, "--gLevelsBP", nullptr, OptionType::Decimal, 0, 0, 0, nullptr,
     "Levels", "levelsBlackPoint", 0, FrontEndUnit::Same},
    {OptionId::LevelsWhitePoint, "--gLevelsWP", nullptr, OptionType::Decimal, 0, 0, 1, nullptr,
     "Levels", "levelsWhitePoint", 1, FrontEndUnit::Same},
    {OptionId::LevelsFactor, "--gLevelsFactor", nullptr, OptionType::Decimal, 0, 0, 1, nullptr,
     "Levels", "levelsFactor", 1, FrontEndUnit::Same},
    {OptionId::LevelsWeight, "--gLevelsWeight", nullptr, OptionType::Decimal, 0, 0, 0.5, nullptr,
     "Levels", "levelsWeight", 0.5, FrontEndUnit::Same},
    // Noise reduction: the engine's thresholds and the fractions it keeps
    // are 0 until asked for; the front end sends all of a group at once.
    {OptionId::NoiseLumaThreshold, "-nl", nullptr, OptionType::Decimal, 0, 0, 0, nullptr,
     "NoiseReduction", "nrLumaThreshold", 15, FrontEndUnit::Percent},
    {OptionId::NoiseLumaFactor, "-nL", nullptr, OptionType::Decimal, 0, 0, 0, nullptr,
     "NoiseReduction", "nrLumaReductionAmount", 100, FrontEndUnit::RemainingPercent},
    {OptionId::NoiseLumaLevels, "-nv", nullptr, OptionType::Integer, 0, 0, 2, nullptr,
     "NoiseReduction", "nrLumaLevels", 2, FrontEndUnit::Same},
    {OptionId::NoiseColourThreshold, "-nc", nullptr, OptionType::Decimal, 0, 0, 0, nullptr,
     "NoiseReduction", "nrChromaThreshold", 20, FrontEndUnit::Percent},
    {OptionId::NoiseColourFactor, "-nC", nullptr, OptionType::Decimal, 0, 0, 0, nullptr,
     "NoiseReduction", "nrChromaReductionAmount", 100, FrontEndUnit::RemainingPercent},
    {OptionId::NoiseColourLevels, "-nw", nullptr, OptionType::Integer, 0, 0, 3, nullptr,
     "NoiseReduction", "nrChromaLevels", 3, FrontEndUnit::Same},
    {OptionId::NoiseRadius, "-nr", nullptr, OptionType::Integer, 0, 0, 2, nullptr,
     "NoiseReduction", "nrRadius", 2, FrontEndUnit::Same},
    {OptionId::PreservationStrength, "-t", nullptr, OptionType::Decimal, 0, 1, 0.1, nullptr,
     "Fusion", "focusHighlightPreservationStrength", 10, FrontEndUnit::Percent},
    // Upper levels blended by exposure in a focus blend; 0: none.
    {OptionId::ExposureBlendLevels, "-u", nullptr, OptionType::Integer, 0, 0, 0, nullptr,
     "Fusion", "focusExposureBlendLevels", 1, FrontEndUnit::Same},
    // 0 greyscale, 1 colour.
    {OptionId::ExposureWeightMode, "-z", nullptr, OptionType::Integer, 0, 0, 0,
     "  -z n         Exposure weight creation mode: 0=Greyscale, 1=Color. Default=%d\n",
     nullptr, nullptr, 0, FrontEndUnit::Same},
    {OptionId::PreviewScale, "--gScale", nullptr, OptionType::Decimal, 0, 0, 1, nullptr,
     nullptr, nullptr, 0, FrontEndUnit::Same},
};

inline constexpr std::size_t kOptionCount = std::size(kOptionTable);

// Every row sits at the position of its id, so a lookup is an index.
consteval bool rowsInIdOrder() {
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (static_cast<std::size_t>(kOptionTable[i].id) != i) return false;
  return true;
}
static_assert(rowsInIdOrder(), "option table rows must follow the order of OptionId");

constexpr const OptionRow& optionRow(OptionId id) { return kOptionTable[static_cast<std::size_t>(id)]; }

// The engine's default as the type of the member it initialises.
template <typename T>
constexpr T engineDefault(OptionId id) {
  return static_cast<T>(optionRow(id).engineDefault);
}

// The front end's default for a fresh configuration, in its own unit.
template <typename T>
constexpr T frontEndDefault(OptionId id) {
  return static_cast<T>(optionRow(id).frontEndDefault);
}

// A front-end value in the engine's unit.
constexpr double toEngineUnit(OptionId id, double frontEndValue) {
  switch (optionRow(id).frontEndUnit) {
    case FrontEndUnit::Percent: return frontEndValue / 100.0;
    case FrontEndUnit::RemainingPercent: return (100.0 - frontEndValue) / 100.0;
    case FrontEndUnit::Same: break;
  }
  return frontEndValue;
}

// The row of a flag or its other spelling; null for any other text.
const OptionRow* findOptionByFlag(std::string_view flag);
// The row stored under section and key; null when none is.
const OptionRow* findOptionBySettingsKey(std::string_view section, std::string_view key);
