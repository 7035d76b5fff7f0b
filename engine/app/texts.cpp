/*
 * Prints the engine's fixed texts to the console: a banner, the usage text, the version with its
 * credits, and an echo of the run's parameters. The usage text is a printf format built from fixed
 * lines and each option's own line from the option table. printUsage fills that format with the
 * command name and values read from gParams, so the placeholders and the arguments must stay in
 * the same order. The parameter echo reads gParams once run preparation has settled it.
 */
#include "engine/app/texts.h"
#include "engine/base/console.h"

#include <cstdio>
#include <string>

#include "common/options/option_table.h"
#include "engine/app/canvas_memory.h"
#include "engine/app/params.h"
#include "engine/fusion/combine_mode.h"

#ifndef ORVANE_VERSION
// A build that defines no version shows the word unknown in both the banner and the version text.
#define ORVANE_VERSION "unknown"
#endif

namespace {

// The command as a user types it, shown in the usage line.
constexpr const char* kCommandName = "orvane";

// An option's lines of the usage text, from the option table.
std::string usageOf(OptionId id) { return optionRow(id).usageLine; }

// The usage text in printf form: fixed lines and the options' own lines.
std::string usageFormat() {
  // Every placeholder in this string, in the fixed lines and in the options' own lines alike,
  // takes the next argument of printUsage in the order it appears. Adding, removing or moving an
  // option line that holds a placeholder shifts every later value, and a literal percent sign in
  // any line must be doubled.
  return " Usage: \n"
         "\n"
         "    %s [options] input_file [input_file] [input_file] [...]\n"
         "\n"
         " Input Formats:\n"
         "\n"
         "    TIFF, JPEG, RAW (built-in LibRaw decoder, or DCRaw with -x)\n"
         "\n"
         " Options:\n"
         "\n"
         "  -o filename    Output filename (TIFF Format)\n" +
         usageOf(OptionId::OutputBits) + usageOf(OptionId::Compression) + "\n" +
         usageOf(OptionId::LevelShift) + usageOf(OptionId::Iterations) + usageOf(OptionId::BracketUp) +
         usageOf(OptionId::WrapAround) + usageOf(OptionId::Align) + usageOf(OptionId::AlignCrop) +
         usageOf(OptionId::CopyMetadata) + usageOf(OptionId::HaloFree) + usageOf(OptionId::Deghost) +
         usageOf(OptionId::DeghostReference) +
         "  --deghost-mask file  Write where motion was found as a greyscale TIFF\n" +
         usageOf(OptionId::FocusStack) +
         "  --depth-map file  Write which frame each pixel's detail came from as a\n"
         "                 greyscale TIFF (needs --focus-stack)\n"
         "  --allow-large-canvas  Accept inputs placed so far apart that the canvas\n"
         "                 is more than %d times the area of the largest input\n"
         "  --progress=machine  Also print progress, level count and result as '@'\n"
         "                 lines for a program that runs the engine\n"
         "  --clear-cache file [file] [...]  Only remove the preview cache and the\n"
         "                 leftover temporary files of these images (given first)\n"
         "\n"
         "  -h             Shows this help message\n"
         "  -v             Show verbose output\n"
         "  -V             Show version, license and credits\n"
         "\n"
         " Weighting Options:\n"
         "\n" +
         usageOf(OptionId::CombineMode1) + usageOf(OptionId::CombineMode2) +
         "                      (Mode values: 0=Weighted Average, 1=Maximum, 2=Hybrid)\n"
         "\n" +
         usageOf(OptionId::ExposureWeight1) + usageOf(OptionId::ExposureWeight2) + "\n" +
         usageOf(OptionId::ContrastWeight1) + usageOf(OptionId::ContrastWeight2) + "\n" +
         usageOf(OptionId::SaturationWeight1) + usageOf(OptionId::SaturationWeight2) +
         "                      (Weight values: 0.0 - 1.0)\n"
         "\n"
         " Exposure Weight Curve Options:\n"
         "\n" +
         usageOf(OptionId::CurveContrast) + usageOf(OptionId::CurveBrightness) +
         "  -C           Print exposure weight curve values\n"
         "                      (Curve values range from -5 to 5, default=0)\n"
         "\n"
         " Expert Options:\n"
         "\n" +
         usageOf(OptionId::KeepFocusBlended) + usageOf(OptionId::ExposureThreshold) +
         usageOf(OptionId::ExposureWeightMode) + usageOf(OptionId::Gamma) +
         "\n"
         "\n";
}

// number counts from 1: number 1 reads iteration[0] and number 2 reads iteration[1]; the callers
// here pass only 1 or 2.
void printIteration(int number) {
  const IterationSettings& it = gParams.iteration[number - 1];
  consolePrintf(
      "  Fusion iteration %d:\n"
      "    Weights (Exposure, Contrast, Saturation) = %.2f, %.2f, %.2f\n"
      "    Laplacian combination mode=%s\n",
      number, it.exposureWeight, it.contrastWeight, it.saturationWeight,
      combineModeName(it.combineMode));
}

}  // namespace

// Prints the program name with the build's version, a line saying what the program does, and the
// project address.
void printBanner() {
  consolePrintf(
      "Orvane %s\n"
      "Exposure and focus blending of bracketed photographs and focus stacks\n"
      "https://orvane.org\n",
      ORVANE_VERSION);
}

void printUsage() {
  const FusionParams& p = gParams;
  // After the command name the arguments run in this order: the iteration count, then the canvas
  // spread limit for the --allow-large-canvas line, then both combine modes, then the exposure,
  // contrast and saturation weights, each for iteration 1 and then 2, then the threshold, the
  // weight mode and gamma. This matches the order of the placeholders in usageFormat.
  consolePrintf(usageFormat().c_str(), kCommandName, p.iterations, kCanvasSpreadLimit,
              p.iteration[0].combineMode,
              p.iteration[1].combineMode, p.iteration[0].exposureWeight,
              p.iteration[1].exposureWeight, p.iteration[0].contrastWeight,
              p.iteration[1].contrastWeight, p.iteration[0].saturationWeight,
              p.iteration[1].saturationWeight, p.exposureThreshold, p.exposureWeightMode,
              p.gamma);
}

// Prints the version, the license notice and the libraries credited for image formats and raw
// decoding.
void printVersion() {
  consolePrintf(
      "\n"
      "Orvane version %s\n"
      "\n"
      "Copyright (c) 2026 The Orvane developers\n"
      "\n"
      "License: MIT. You may use, copy, change and pass on this program, alone\n"
      "or as part of other work, for any purpose, free of charge, as long as\n"
      "the copyright line and this permission notice go with every copy. The\n"
      "program comes with no warranty of any kind; the authors are not liable\n"
      "for any damage arising from its use. The full text is in the LICENSE\n"
      "file that comes with the program.\n"
      "\n"
      "Credits:\n"
      "  libtiff        TIFF files\n"
      "  libjpeg-turbo  JPEG files (libjpeg 6b interface)\n"
      "  zlib           Deflate compression\n"
      "  LibRaw         camera raw decoding\n"
      "  dcraw          camera raw conversion with -x, by Dave Coffin\n"
      "\n",
      ORVANE_VERSION);
}

// Shows p.levels as fixLevelCount left it and imageCount as it is passed in, so it belongs after
// prepareRun. Verbose output adds the threshold, the curve values and each iteration's weights.
void printParameters(int imageCount) {
  const FusionParams& p = gParams;
  consolePrintf("Output: %s\nInput Images: %d\nIterations: %d\nLevels: %d\n",
              p.outputName.c_str(), imageCount, p.iterations, p.levels);
  if (p.diagnostics.verbosity > 0) {
    consolePrintf("Exposure Diff Threshold: %.2f, Gamma=%.2f\n", p.exposureThreshold, p.gamma);
    consolePrintf("Exposure curve params [b,c,s,h,sf,hf] = %.2f, %.2f, %.2f, %.2f, %.2f, %.2f\n\n",
                p.curve.brightness, p.curve.contrast, p.curve.shadows, p.curve.highlights,
                p.curve.floorShadow, p.curve.floorHighlight);
    // A one-iteration run reports iteration 1 as not used instead of showing its settings;
    // iteration 2 is printed either way.
    if (p.iterations == 1) consolePrintf("  Fusion iteration 1: Not used\n");
    else printIteration(1);
    printIteration(2);
  }
  consolePrintf("\n");
}
