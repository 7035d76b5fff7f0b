// The engine option texts of a configuration and the complete engine
// command. Options equal to the engine's defaults are left out; float
// conditions compare single-precision values.
#include "frontend/config/engine_command.h"

#include "common/options/option_table.h"

#include "frontend/config/orvane_config.h"
#include "frontend/util/conversions.h"
#include "frontend/util/program_paths.h"
#include "frontend/util/utilities.h"

// Text is appended verbatim and the arguments in order, so text and argv grow together.
void EngineCommand::add(const std::string& pieceText, const std::vector<std::string>& pieceArgs) {
  text += pieceText;
  argv.insert(argv.end(), pieceArgs.begin(), pieceArgs.end());
}

void EngineCommand::add(const EngineCommand& piece) { add(piece.text, piece.argv); }

namespace {

// " " + option + " " + value, standing for the two arguments option and value.
void addOption(EngineCommand& cmd, const std::string& option, const std::string& value) {
  // For example, option "-g" with value "2.2" adds the text " -g 2.2" and the two arguments "-g"
  // and "2.2". The spaces exist only in the text.
  cmd.add(" " + option + " " + value, {option, value});
}

// The text may carry extra spaces, such as " -f ", which never reach the argument.
void addFlag(EngineCommand& cmd, const std::string& pieceText, const std::string& option) {
  cmd.add(pieceText, {option});
}

bool isFocusPreset(int32_t preset) { return preset == PRESET_FOCUS || preset == PRESET_AUTO; }

// The option's flag, with its value unless it is the engine's default.
void addUnlessDefault(EngineCommand& cmd, OptionId id, float value) {
  // Exact float comparison, so a value that differs from the default only in its last bit is still
  // sent.
  if (value != engineDefault<float>(id)) addOption(cmd, optionRow(id).flag, formatSingle(value));
}

void addUnlessDefault(EngineCommand& cmd, OptionId id, int32_t value) {
  if (value != engineDefault<int32_t>(id)) addOption(cmd, optionRow(id).flag, formatInt(value));
}

// The same under the option's other spelling (the one for both iterations).
void addOtherUnlessDefault(EngineCommand& cmd, OptionId id, float value) {
  // Uses otherFlag instead of flag.
  if (value != engineDefault<float>(id)) addOption(cmd, optionRow(id).otherFlag, formatSingle(value));
}

void addOtherUnlessDefault(EngineCommand& cmd, OptionId id, int32_t value) {
  if (value != engineDefault<int32_t>(id)) addOption(cmd, optionRow(id).otherFlag, formatInt(value));
}

// Characters of a UTF-8 text (continuation bytes do not count).
size_t characterCount(const std::string& text) {
  // Only bytes outside 0x80–0xBF start a character, so a two-byte letter counts once.
  size_t n = 0;
  for (unsigned char ch : text)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

EngineCommand OrvaneConfig::getMiscCommandEx() const {
  EngineCommand cmd;
  addUnlessDefault(cmd, OptionId::ExposureThreshold, exposureDiffThreshold);
  addUnlessDefault(cmd, OptionId::Gamma, gamma);
  // Flags whose text and argument differ only by the leading space.
  if (wrap360) addFlag(cmd, " -w", "-w");
  if (keepFocusBlended) addFlag(cmd, " -f ", "-f");
  // Signed: a shift of the automatic level count.
  if (pyramidLevels != engineDefault<int32_t>(OptionId::LevelShift))
    addOption(cmd, "-l", (pyramidLevels > 0 ? "+" : "") + formatInt(pyramidLevels));
  // Like the gamma and threshold above, sent only when it differs from the engine's default.
  addUnlessDefault(cmd, OptionId::Iterations, iterationCount);
  addUnlessDefault(cmd, OptionId::JpegQuality, jpegQuality);
  // Only a known choice other than the engine's own is sent.
  if (compression != engineDefault<int32_t>(OptionId::Compression) && compression >= 0 &&
      compression < static_cast<int32_t>(kCompressionNames.size()))
    addOption(cmd, "--compression", kCompressionNames[compression]);
  addUnlessDefault(cmd, OptionId::OutputBits, outputBitDepth);
  // Only the value 1 sends -c. Other values send nothing.
  if (colorSpace == 1) addFlag(cmd, " -c ", "-c");
  // alignImages 1 sends plain --align and 2 sends the perspective form. Only non-zero values allow
  // --align-crop.
  if (alignImages == 1) addFlag(cmd, " --align", "--align");
  if (alignImages == 2) addFlag(cmd, " --align=perspective", "--align=perspective");
  if (alignImages != 0 && alignCrop) addFlag(cmd, " --align-crop", "--align-crop");
  if (!copyMetadata) addFlag(cmd, " --no-metadata", "--no-metadata");
  if (reduceHalos) addFlag(cmd, " --halo-free", "--halo-free");
  // The presets whose focus blend keeps only the sharpest frame's detail.
  if (focusStack && isFocusPreset(fusionPreset)) addFlag(cmd, " --focus-stack", "--focus-stack");
  // Only an exposure blend has exposures to take moving content from.
  const bool exposureBlend = weightCombineMode2 != 1 && weightExposure2 > 0;
  // Levels 1 to 3 pick names 0 to 2. For example, deghostLevel 2 sends "--deghost=" followed by
  // kDeghostLevelNames[1]. Other levels send nothing.
  if (deghostLevel >= 1 && deghostLevel <= 3 && exposureBlend) {
    const std::string flag = std::string("--deghost=") + kDeghostLevelNames[deghostLevel - 1];
    addFlag(cmd, " " + flag, flag);
  }
  return cmd;
}

EngineCommand OrvaneConfig::getBracketingCommandEx() const {
  EngineCommand cmd;
  // Both directions use "-b" and differ by sign. If both differ from their defaults, -b appears
  // twice.
  if (bracketUp != engineDefault<float>(OptionId::BracketUp))
    addOption(cmd, "-b", "+" + formatSingle(bracketUp));
  if (bracketDown != engineDefault<float>(OptionId::BracketDown))
    addOption(cmd, "-b", "-" + formatSingle(bracketDown));
  return cmd;
}

EngineCommand OrvaneConfig::getWeightCommandEx() const {
  EngineCommand cmd;
  // Exactly 2 iterations sends all eight per-iteration options. Any other count sends only the
  // iteration-2 values.
  if (iterationCount == 2) {
    addUnlessDefault(cmd, OptionId::ExposureWeight1, weightExposure1);
    addUnlessDefault(cmd, OptionId::ContrastWeight1, weightContrast1);
    addUnlessDefault(cmd, OptionId::SaturationWeight1, weightSaturation1);
    addUnlessDefault(cmd, OptionId::CombineMode1, weightCombineMode1);
    addUnlessDefault(cmd, OptionId::ExposureWeight2, weightExposure2);
    addUnlessDefault(cmd, OptionId::ContrastWeight2, weightContrast2);
    addUnlessDefault(cmd, OptionId::SaturationWeight2, weightSaturation2);
    addUnlessDefault(cmd, OptionId::CombineMode2, weightCombineMode2);
  } else {
    // One iteration: the iteration-2 values go to the options for both.
    addOtherUnlessDefault(cmd, OptionId::ExposureWeight2, weightExposure2);
    addOtherUnlessDefault(cmd, OptionId::ContrastWeight2, weightContrast2);
    addOtherUnlessDefault(cmd, OptionId::SaturationWeight2, weightSaturation2);
    addOtherUnlessDefault(cmd, OptionId::CombineMode2, weightCombineMode2);
  }
  return cmd;
}

EngineCommand OrvaneConfig::getCurveCommandEx() const {
  EngineCommand cmd;
  addUnlessDefault(cmd, OptionId::CurveBrightness, curveBrightness);
  addUnlessDefault(cmd, OptionId::CurveContrast, curveContrast);
  addUnlessDefault(cmd, OptionId::CurveShadows, curveShadows);
  addUnlessDefault(cmd, OptionId::CurveHighlights, curveHighlights);
  addUnlessDefault(cmd, OptionId::CurveFloorShadow, curveFloorShadow);
  addUnlessDefault(cmd, OptionId::CurveFloorHighlight, curveFloorHighlight);
  return cmd;
}

EngineCommand OrvaneConfig::getLevelsCommandEx() const {
  EngineCommand cmd;
  addUnlessDefault(cmd, OptionId::LevelsBlackPoint, levelsBlackPoint);
  addUnlessDefault(cmd, OptionId::LevelsWhitePoint, levelsWhitePoint);
  addUnlessDefault(cmd, OptionId::LevelsFactor, levelsFactor);
  addUnlessDefault(cmd, OptionId::LevelsWeight, levelsWeight);
  return cmd;
}

EngineCommand OrvaneConfig::getNRCommandEx() const {
  EngineCommand cmd;
  // With both parts off, no noise option is sent at all, radius included.
  if (nrLumaEnable == 0 && nrChromaEnable == 0) return cmd;
  // Thresholds and amounts are percent; the amounts go to the engine as
  // the remaining fraction: 60 percent -> 0.40.
  auto addPercent = [&cmd](OptionId id, int32_t value) {
    addOption(cmd, optionRow(id).flag, formatFixed2(toEngineUnit(id, value)));
  };
  auto addWhole = [&cmd](OptionId id, int32_t value) {
    addOption(cmd, optionRow(id).flag, formatInt(value));
  };
  if (nrLumaEnable != 0) {
    // Unlike most options here, these are sent even when equal to the engine's default.
    addPercent(OptionId::NoiseLumaThreshold, nrLumaThreshold);
    addPercent(OptionId::NoiseLumaFactor, nrLumaReductionAmount);
    addWhole(OptionId::NoiseLumaLevels, nrLumaLevels);
  }
  if (nrChromaEnable != 0) {
    addPercent(OptionId::NoiseColourThreshold, nrChromaThreshold);
    addPercent(OptionId::NoiseColourFactor, nrChromaReductionAmount);
    addWhole(OptionId::NoiseColourLevels, nrChromaLevels);
  }
  // Sent whenever either luma or chroma reduction is on.
  addWhole(OptionId::NoiseRadius, nrRadius);
  // Timing 0 adds -nf and timing 2 adds -nb. Timing 1 adds neither.
  if (isFocusPreset(fusionPreset) && focusNRTiming == 0) addFlag(cmd, " -nf", "-nf");
  if (isFocusPreset(fusionPreset) && focusNRTiming == 2) addFlag(cmd, " -nb", "-nb");
  return cmd;
}

EngineCommand OrvaneConfig::getFocusBlendingCommandEx() const {
  EngineCommand cmd;
  // Outside the focus presets, neither -u nor -t is sent.
  if (!isFocusPreset(fusionPreset)) return cmd;
  // -t is always sent for focus presets. -u is sent only when exposure blending within the focus
  // blend is enabled.
  if (focusExposureBlendEnable > 0) addOption(cmd, "-u", formatInt(focusExposureBlendLevels));
  addOption(cmd, "-t",
            formatDouble(toEngineUnit(OptionId::PreservationStrength, focusHighlightPreservationStrength)));
  return cmd;
}

EngineCommand OrvaneConfig::getRawCommandEx(bool preview, const std::string& rawConverterPath) const {
  // The raw converter's own options, handed on by the engine as one argument.
  std::string r;
  // Either factor other than 1 sends both, because -C takes the red and blue values together.
  if (rawCARed != 1 || rawCABlue != 1) r += " -C " + formatSingle(rawCARed) + " " + formatSingle(rawCABlue);
  if (rawNoiseThreshold > 0) r += " -n " + formatInt(rawNoiseThreshold);
  // -H and -q are always present, so r is never empty.
  r += " -H " + formatInt(rawHighlightRecovery);
  r += " -q " + formatInt(rawInterpolationQuality);
  if (rawCameraWhiteBalance != 0) r += " -w";
  if (raw16Bit != 0) r += " -4";
  // Half-size decoding applies only to previews, and only when enabled.
  if (preview && rawHalfSizePreview != 0) r += " -h";
  const std::string converter = rawConverterPath.empty() ? getDcrawLocation() : rawConverterPath;
  EngineCommand cmd;
  // Without a converter the engine decodes raw files itself.
  if (converter.empty()) cmd.add(" --raw " + quoteString(r), {"--raw", r});
  else cmd.add(" --raw " + quoteString(r) + " -x " + quoteString(converter), {"--raw", r, "-x", converter});
  return cmd;
}

// The separators carry no arguments. They only widen the text, so argv holds just the options.
EngineCommand OrvaneConfig::getCommandLineEx(bool preview) const {
  EngineCommand cmd;
  cmd.add(getMiscCommandEx());
  cmd.add(" ");
  cmd.add(getBracketingCommandEx());
  cmd.add(" ");
  cmd.add(getWeightCommandEx());
  cmd.add(" ");
  cmd.add(getCurveCommandEx());
  cmd.add(" ");
  cmd.add(getLevelsCommandEx());
  cmd.add(" ");
  cmd.add(getNRCommandEx());
  cmd.add(" ");
  cmd.add(getFocusBlendingCommandEx());
  cmd.add(" ");
  // No converter path is passed, so the default location is used.
  cmd.add(getRawCommandEx(preview));
  return cmd;
}

std::string OrvaneConfig::getCommandLine(bool preview) const { return getCommandLineEx(preview).text; }
std::string OrvaneConfig::getMiscCommand() const { return getMiscCommandEx().text; }
std::string OrvaneConfig::getBracketingCommand() const { return getBracketingCommandEx().text; }
std::string OrvaneConfig::getWeightCommand() const { return getWeightCommandEx().text; }
std::string OrvaneConfig::getCurveCommand() const { return getCurveCommandEx().text; }
std::string OrvaneConfig::getLevelsCommand() const { return getLevelsCommandEx().text; }
std::string OrvaneConfig::getNRCommand() const { return getNRCommandEx().text; }
std::string OrvaneConfig::getFocusBlendingCommand() const { return getFocusBlendingCommandEx().text; }
std::string OrvaneConfig::getRawCommand(bool preview) const { return getRawCommandEx(preview).text; }

EngineCommand buildEngineCommandLine(OrvaneConfig& config, const std::vector<std::string>& files,
                                     bool preview, bool verbose, const std::string& imageName,
                                     const PreviewArea& previewArea, const std::string& enginePath) {
  const std::string engine = enginePath.empty() ? getOrvaneLocation() : enginePath;
  EngineCommand cmd;
  // The engine path becomes argv[0].
  cmd.add(quoteString(engine) + " ", {engine});
  cmd.add(config.getCommandLineEx(preview));
  cmd.add(" ");
  if (verbose) cmd.add(" -v", {"-v"});
  if (preview) {
    // For example, an 800 by 600 preview area sends "--gConstrain 800x600".
    addOption(cmd, "--gConstrain", formatInt(previewArea.width) + "x" + formatInt(previewArea.height));
    cmd.add(" -o " + quoteString(imageName), {"-o", imageName});
  } else if (characterCount(imageName) > 1) {
    // An empty or one-character name lets the engine choose its own.
    cmd.add(" -o " + quoteString(imageName), {"-o", imageName});
  }
  // Recorded even when the name is not passed to the engine.
  config.imageName = imageName;
  // Each input file is quoted in the text and appended unchanged as its own argument.
  for (const std::string& name : files) cmd.add(" " + quoteString(name), {name});
  return cmd;
}
