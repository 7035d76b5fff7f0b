// The engine option texts of a configuration and the complete engine
// command. Options equal to the engine's defaults are left out; float
// conditions compare single-precision values.
#include "frontend/model/engine_command.h"

#include "frontend/model/options_state.h"
#include "frontend/model/orvane_config.h"
#include "frontend/util/conversions.h"
#include "frontend/util/program_paths.h"
#include "frontend/util/utilities.h"

// text and argv grow together, so the shown text and the argument list keep the same order.
void EngineCommand::add(const std::string& pieceText, const std::vector<std::string>& pieceArgs) {
  text += pieceText;
  argv.insert(argv.end(), pieceArgs.begin(), pieceArgs.end());
}

void EngineCommand::add(const EngineCommand& piece) { add(piece.text, piece.argv); }

namespace {

// " " + option + " " + value, standing for the two arguments option and value.
void addOption(EngineCommand& cmd, const std::string& option, const std::string& value) {
  // Example: option "-k" with value "2.4" adds the text " -k 2.4" and the two arguments "-k" and
  // "2.4". The value is not quoted in the text.
  cmd.add(" " + option + " " + value, {option, value});
}

// The text is passed separately because some flags carry their own spacing, such as " -f ".
void addFlag(EngineCommand& cmd, const std::string& pieceText, const std::string& option) {
  cmd.add(pieceText, {option});
}

// Compares the raw preset numbers 1 and 3. The noise-reduction and focus-blending pieces use it.
bool isFocusPreset(int32_t preset) { return preset == 1 || preset == 3; }

// Characters of a UTF-8 text (continuation bytes do not count).
size_t characterCount(const std::string& text) {
  // Example: "aé" is three bytes; the second byte of é (0xA9) is a continuation byte (0xA9 & 0xC0
  // == 0x80), so the count is 2.
  size_t n = 0;
  for (unsigned char ch : text)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

EngineCommand OrvaneConfig::getMiscCommandEx() const {
  EngineCommand cmd;
  if (exposureDiffThreshold != 0.33f) addOption(cmd, "-e", formatSingle(exposureDiffThreshold));
  if (gamma != 2.2f) addOption(cmd, "-k", formatSingle(gamma));
  if (wrap360) addFlag(cmd, " -w", "-w");
  if (keepFocusBlended) addFlag(cmd, " -f ", "-f");
  // A positive count is sent with a leading plus, so 3 becomes "+3". A negative count keeps
  // formatInt's own text.
  if (pyramidLevels != 0) addOption(cmd, "-l", (pyramidLevels > 0 ? "+" : "") + formatInt(pyramidLevels));
  if (iterationCount != 2) addOption(cmd, "-p", formatInt(iterationCount));
  if (jpegQuality != 90) addOption(cmd, "-j", formatInt(jpegQuality));
  // compression 0, like any value other than 1 or 2, adds nothing.
  if (compression == 1) addOption(cmd, "--compression", "DEFLATE");
  if (compression == 2) addOption(cmd, "--compression", "NONE");
  if (outputBitDepth != 0) addOption(cmd, "-a", formatInt(outputBitDepth));
  if (colorSpace == 1) addFlag(cmd, " -c ", "-c");
  if (alignImages == 1) addFlag(cmd, " --align", "--align");
  if (alignImages == 2) addFlag(cmd, " --align=perspective", "--align=perspective");
  // Cropping is requested only when one of the two alignment modes is on.
  if (alignImages != 0 && alignCrop) addFlag(cmd, " --align-crop", "--align-crop");
  if (!copyMetadata) addFlag(cmd, " --no-metadata", "--no-metadata");
  if (reduceHalos) addFlag(cmd, " --halo-free", "--halo-free");
  // The presets whose focus blend keeps only the sharpest frame's detail.
  const bool focusPreset = fusionPreset == PRESET_FOCUS || fusionPreset == PRESET_AUTO;
  if (focusStack && focusPreset) addFlag(cmd, " --focus-stack", "--focus-stack");
  // Only an exposure blend has exposures to take moving content from.
  const bool exposureBlend = weightCombineMode2 != 1 && weightExposure2 > 0;
  // The range check keeps the index inside kLevels. Level 2 gives "--deghost=medium"; 0 or any
  // value above 3 gives no flag.
  if (deghostLevel >= 1 && deghostLevel <= 3 && exposureBlend) {
    static const char* const kLevels[] = {"low", "medium", "high"};
    const std::string flag = std::string("--deghost=") + kLevels[deghostLevel - 1];
    addFlag(cmd, " " + flag, flag);
  }
  return cmd;
}

EngineCommand OrvaneConfig::getBracketingCommandEx() const {
  EngineCommand cmd;
  // When both directions are set, "-b" appears twice: once with "+" and once with "-" before the
  // formatted value.
  if (bracketUp != 0) addOption(cmd, "-b", "+" + formatSingle(bracketUp));
  if (bracketDown != 0) addOption(cmd, "-b", "-" + formatSingle(bracketDown));
  return cmd;
}

EngineCommand OrvaneConfig::getWeightCommandEx() const {
  EngineCommand cmd;
  // The same iterationCount decides whether getMiscCommandEx sends -p. With two iterations each
  // iteration has its own defaults that are left out: 0, 1, 0, 1 for iteration 1 and 1, 0, 0, 0
  // for iteration 2.
  if (iterationCount == 2) {
    if (weightExposure1 != 0) addOption(cmd, "--wExposure1", formatSingle(weightExposure1));
    if (weightContrast1 != 1) addOption(cmd, "--wContrast1", formatSingle(weightContrast1));
    if (weightSaturation1 != 0) addOption(cmd, "--wSaturation1", formatSingle(weightSaturation1));
    if (weightCombineMode1 != 1) addOption(cmd, "--wMode1", formatInt(weightCombineMode1));
    if (weightExposure2 != 1) addOption(cmd, "--wExposure2", formatSingle(weightExposure2));
    if (weightContrast2 != 0) addOption(cmd, "--wContrast2", formatSingle(weightContrast2));
    if (weightSaturation2 != 0) addOption(cmd, "--wSaturation2", formatSingle(weightSaturation2));
    if (weightCombineMode2 != 0) addOption(cmd, "--wMode2", formatInt(weightCombineMode2));
  } else {
    // One iteration: the iteration-2 values go to the options for both.
    if (weightExposure2 != 1) addOption(cmd, "--wExposure", formatSingle(weightExposure2));
    if (weightContrast2 != 0) addOption(cmd, "--wContrast", formatSingle(weightContrast2));
    if (weightSaturation2 != 0) addOption(cmd, "--wSaturation", formatSingle(weightSaturation2));
    if (weightCombineMode2 != 0) addOption(cmd, "--wMode", formatInt(weightCombineMode2));
  }
  return cmd;
}

EngineCommand OrvaneConfig::getCurveCommandEx() const {
  EngineCommand cmd;
  if (curveBrightness != 0) addOption(cmd, "--cBr", formatSingle(curveBrightness));
  if (curveContrast != 0) addOption(cmd, "--cCo", formatSingle(curveContrast));
  if (curveShadows != 0) addOption(cmd, "--cSh", formatSingle(curveShadows));
  if (curveHighlights != 0) addOption(cmd, "--cHi", formatSingle(curveHighlights));
  if (curveFloorShadow != 0.1f) addOption(cmd, "--cFs", formatSingle(curveFloorShadow));
  if (curveFloorHighlight != 0.1f) addOption(cmd, "--cFh", formatSingle(curveFloorHighlight));
  return cmd;
}

EngineCommand OrvaneConfig::getLevelsCommandEx() const {
  EngineCommand cmd;
  if (levelsBlackPoint != 0) addOption(cmd, "--gLevelsBP", formatSingle(levelsBlackPoint));
  if (levelsWhitePoint != 1) addOption(cmd, "--gLevelsWP", formatSingle(levelsWhitePoint));
  if (levelsFactor != 1) addOption(cmd, "--gLevelsFactor", formatSingle(levelsFactor));
  if (levelsWeight != 0.5f) addOption(cmd, "--gLevelsWeight", formatSingle(levelsWeight));
  return cmd;
}

EngineCommand OrvaneConfig::getNRCommandEx() const {
  EngineCommand cmd;
  // With both parts off, nothing is sent, not even the radius.
  if (nrLumaEnable == 0 && nrChromaEnable == 0) return cmd;
  // Amounts go to the engine as the remaining fraction: 60 percent -> 0.40.
  if (nrLumaEnable != 0) {
    // Example: a threshold of 25 is sent as "-nl 0.25".
    addOption(cmd, "-nl", formatFixed2(nrLumaThreshold / 100.0));
    addOption(cmd, "-nL", formatFixed2((100.0 - nrLumaReductionAmount) / 100.0));
    addOption(cmd, "-nv", formatInt(nrLumaLevels));
  }
  if (nrChromaEnable != 0) {
    addOption(cmd, "-nc", formatFixed2(nrChromaThreshold / 100.0));
    addOption(cmd, "-nC", formatFixed2((100.0 - nrChromaReductionAmount) / 100.0));
    addOption(cmd, "-nw", formatInt(nrChromaLevels));
  }
  // The radius is sent once whenever either part is on.
  addOption(cmd, "-nr", formatInt(nrRadius));
  // For the focus presets, timing 0 adds -nf, 2 adds -nb, and any other value adds neither.
  if (isFocusPreset(fusionPreset) && focusNRTiming == 0) addFlag(cmd, " -nf", "-nf");
  if (isFocusPreset(fusionPreset) && focusNRTiming == 2) addFlag(cmd, " -nb", "-nb");
  return cmd;
}

EngineCommand OrvaneConfig::getFocusBlendingCommandEx() const {
  EngineCommand cmd;
  if (!isFocusPreset(fusionPreset)) return cmd;
  if (focusExposureBlendEnable > 0) addOption(cmd, "-u", formatInt(focusExposureBlendLevels));
  // -t is always sent for a focus preset. A strength of 10 becomes formatDouble(0.1).
  addOption(cmd, "-t", formatDouble(focusHighlightPreservationStrength / 100.0));
  return cmd;
}

EngineCommand OrvaneConfig::getRawCommandEx(bool bPreview, const std::string& rawConverterPath) const {
  // The raw converter's own options, handed on by the engine as one argument.
  std::string r;
  // Both aberration factors are sent as soon as either one differs from 1.
  if (rawCARed != 1 || rawCABlue != 1) r += " -C " + formatSingle(rawCARed) + " " + formatSingle(rawCABlue);
  if (rawNoiseThreshold > 0) r += " -n " + formatInt(rawNoiseThreshold);
  // -H and -q are always part of the raw converter's options.
  r += " -H " + formatInt(rawHighlightRecovery);
  r += " -q " + formatInt(rawInterpolationQuality);
  if (rawCameraWhiteBalance != 0) r += " -w";
  if (raw16Bit != 0) r += " -4";
  if (bPreview && rawHalfSizePreview != 0) r += " -h";
  const std::string converter = rawConverterPath.empty() ? getDcrawLocation() : rawConverterPath;
  EngineCommand cmd;
  // Without a converter the engine decodes raw files itself.
  if (converter.empty()) cmd.add(" --raw " + quoteString(r), {"--raw", r});
  else cmd.add(" --raw " + quoteString(r) + " -x " + quoteString(converter), {"--raw", r, "-x", converter});
  return cmd;
}

// The pieces are joined with a space in the text even when a piece is empty, so the text can hold
// runs of spaces.
EngineCommand OrvaneConfig::getCommandLineEx(bool bPreview) const {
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
  cmd.add(getRawCommandEx(bPreview));
  return cmd;
}

// These wrappers build the full piece and return its text only.
std::string OrvaneConfig::getCommandLine(bool bPreview) const { return getCommandLineEx(bPreview).text; }
std::string OrvaneConfig::getMiscCommand() const { return getMiscCommandEx().text; }
std::string OrvaneConfig::getBracketingCommand() const { return getBracketingCommandEx().text; }
std::string OrvaneConfig::getWeightCommand() const { return getWeightCommandEx().text; }
std::string OrvaneConfig::getCurveCommand() const { return getCurveCommandEx().text; }
std::string OrvaneConfig::getLevelsCommand() const { return getLevelsCommandEx().text; }
std::string OrvaneConfig::getNRCommand() const { return getNRCommandEx().text; }
std::string OrvaneConfig::getFocusBlendingCommand() const { return getFocusBlendingCommandEx().text; }
std::string OrvaneConfig::getRawCommand(bool bPreview) const { return getRawCommandEx(bPreview).text; }

EngineCommand buildEngineCommandLine(OrvaneConfig& config, const std::vector<std::string>& files,
                                     bool bPreview, bool bVerbose, const std::string& imageName,
                                     const PreviewArea& previewArea, const std::string& enginePath) {
  const std::string engine = enginePath.empty() ? getOrvaneLocation() : enginePath;
  EngineCommand cmd;
  // The engine path is quoted in the text and bare as the first argument.
  cmd.add(quoteString(engine) + " ", {engine});
  cmd.add(config.getCommandLineEx(bPreview));
  cmd.add(" ");
  if (bVerbose) cmd.add(" -v", {"-v"});
  if (bPreview) {
    // A preview always constrains the output to the preview area and always names the output,
    // whatever imageName holds.
    addOption(cmd, "--gConstrain", formatInt(previewArea.width) + "x" + formatInt(previewArea.height));
    cmd.add(" -o " + quoteString(imageName), {"-o", imageName});
  } else if (characterCount(imageName) > 1) {
    // An empty or one-character name lets the engine choose its own.
    cmd.add(" -o " + quoteString(imageName), {"-o", imageName});
  }
  // The name is recorded in the config even when it is not sent to the engine, which is why config
  // is not const. PreviewHistory keys its newest-writer map on this field.
  config.imageName = imageName;
  // Each input file is quoted in the text and bare in argv, in the order given.
  for (const std::string& name : files) cmd.add(" " + quoteString(name), {name});
  return cmd;
}
