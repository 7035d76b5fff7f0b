#include "engine/app/command_line.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/app/params.h"
#include "engine/app/texts.h"
#include "engine/base/fatal_error.h"
#include "engine/base/parse_decimal.h"

int parseInteger(const char* text) {
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

namespace {

// What applying one option needs: the record, the option text itself
// (some options look past their second character) and its value (null for
// options without one).
using Apply = void (*)(FusionParams& p, const char* option, const char* value);

struct LongOption {
  const char* name;  // matched by containment, one leading '-' included
  Apply apply;
};

// Table order decides: the first name the argument contains wins, so the
// per-iteration names come before the names for both iterations.
const LongOption kLongOptions[] = {
    {"-info", [](FusionParams& p, const char*, const char* v) { p.infoFile = v; }},
    {"-gScale",
     [](FusionParams& p, const char*, const char* v) {
       p.previewMode = true;
       p.previewScale = parseDecimal(v);
     }},
    {"-gConstrain",
     [](FusionParams& p, const char*, const char* v) {
       p.previewMode = true;
       p.previewScale = 0.0f;
       p.previewBoxWidth = parseInteger(v);
       const char* x = std::strchr(v, 'x');
       p.previewBoxHeight = x ? parseInteger(x + 1) : 0;
     }},
    {"-gLevelsBP",
     [](FusionParams& p, const char*, const char* v) {
       p.levelsSettings.blackPoint = parseDecimal(v);
       p.levelsSettings.enabled = 1;
     }},
    {"-gLevelsWP",
     [](FusionParams& p, const char*, const char* v) {
       p.levelsSettings.whitePoint = parseDecimal(v);
       p.levelsSettings.enabled = 1;
     }},
    {"-gLevelsWeight",
     [](FusionParams& p, const char*, const char* v) {
       p.levelsSettings.weight = parseDecimal(v);
       p.levelsSettings.enabled = 1;
     }},
    {"-gLevelsFactor",
     [](FusionParams& p, const char*, const char* v) {
       p.levelsSettings.factor = parseDecimal(v);
       p.levelsSettings.enabled = 1;
     }},
    {"-cBr", [](FusionParams& p, const char*, const char* v) { p.curve.brightness = parseDecimal(v); }},
    {"-cCo", [](FusionParams& p, const char*, const char* v) { p.curve.contrast = parseDecimal(v); }},
    {"-cSh", [](FusionParams& p, const char*, const char* v) { p.curve.shadows = parseDecimal(v); }},
    {"-cHi", [](FusionParams& p, const char*, const char* v) { p.curve.highlights = parseDecimal(v); }},
    {"-cFs", [](FusionParams& p, const char*, const char* v) { p.curve.floorShadow = parseDecimal(v); }},
    {"-cFh", [](FusionParams& p, const char*, const char* v) { p.curve.floorHighlight = parseDecimal(v); }},
    {"-raw", [](FusionParams& p, const char*, const char* v) { p.raw.options = v; }},
    {"-compression",
     [](FusionParams& p, const char*, const char* v) {
       // Exact and case-sensitive; any other text leaves the codec alone.
       if (const int code = tiffCompressionNamed(v)) p.compression = code;
     }},
    {"-wIterations", [](FusionParams& p, const char*, const char* v) { p.iterations = parseInteger(v); }},
    {"-wExposure1", [](FusionParams& p, const char*, const char* v) { p.iteration[0].exposureWeight = parseDecimal(v); }},
    {"-wExposure2", [](FusionParams& p, const char*, const char* v) { p.iteration[1].exposureWeight = parseDecimal(v); }},
    {"-wContrast1", [](FusionParams& p, const char*, const char* v) { p.iteration[0].contrastWeight = parseDecimal(v); }},
    {"-wContrast2", [](FusionParams& p, const char*, const char* v) { p.iteration[1].contrastWeight = parseDecimal(v); }},
    {"-wSaturation1", [](FusionParams& p, const char*, const char* v) { p.iteration[0].saturationWeight = parseDecimal(v); }},
    {"-wSaturation2", [](FusionParams& p, const char*, const char* v) { p.iteration[1].saturationWeight = parseDecimal(v); }},
    {"-wMode1", [](FusionParams& p, const char*, const char* v) { p.iteration[0].combineMode = parseInteger(v); }},
    {"-wMode2", [](FusionParams& p, const char*, const char* v) { p.iteration[1].combineMode = parseInteger(v); }},
    {"-wExposure",
     [](FusionParams& p, const char*, const char* v) {
       p.iteration[0].exposureWeight = p.iteration[1].exposureWeight = parseDecimal(v);
     }},
    {"-wContrast",
     [](FusionParams& p, const char*, const char* v) {
       p.iteration[0].contrastWeight = p.iteration[1].contrastWeight = parseDecimal(v);
     }},
    {"-wSaturation",
     [](FusionParams& p, const char*, const char* v) {
       p.iteration[0].saturationWeight = p.iteration[1].saturationWeight = parseDecimal(v);
     }},
    {"-wMode",
     [](FusionParams& p, const char*, const char* v) {
       p.iteration[0].combineMode = p.iteration[1].combineMode = parseInteger(v);
     }},
    {"-deghost-ref",
     [](FusionParams& p, const char*, const char* v) {
       // Anything but a whole positive number is repaired by validation.
       const bool number = v[0] != '\0' && std::strspn(v, "0123456789") == std::strlen(v);
       p.deghost.reference = number ? std::max(parseInteger(v), -1) : -1;
       if (p.deghost.reference == 0) p.deghost.reference = -1;
     }},
    {"-deghost-mask", [](FusionParams& p, const char*, const char* v) { p.deghost.maskPath = v; }},
    {"-depth-map", [](FusionParams& p, const char*, const char* v) { p.focus.depthMapPath = v; }},
};

// Long options without a value.
const LongOption kLongFlags[] = {
    {"-align", [](FusionParams& p, const char*, const char*) {
       p.align.enabled = true;
       p.align.model = MotionModel::similarity;
     }},
    {"-align=similarity", [](FusionParams& p, const char*, const char*) {
       p.align.enabled = true;
       p.align.model = MotionModel::similarity;
     }},
    {"-align=perspective", [](FusionParams& p, const char*, const char*) {
       p.align.enabled = true;
       p.align.model = MotionModel::perspective;
     }},
    {"-align-crop", [](FusionParams& p, const char*, const char*) { p.align.cropToCommonArea = true; }},
    {"-no-metadata", [](FusionParams& p, const char*, const char*) { p.copyMetadata = false; }},
    {"-halo-free", [](FusionParams& p, const char*, const char*) { p.haloFree = true; }},
    {"-focus-stack", [](FusionParams& p, const char*, const char*) { p.focus.enabled = true; }},
    {"-deghost", [](FusionParams& p, const char*, const char*) { p.deghost.level = DEGHOST_MEDIUM; }},
    {"-allow-large-canvas", [](FusionParams& p, const char*, const char*) { p.allowLargeCanvas = true; }},
};

// Long options whose value follows '=' in the same argument; any text
// after it is taken (validation repairs what it cannot use).
const char kDeghostLevelPrefix[] = "--deghost=";
void applyDeghostLevel(FusionParams& p, const char* option, const char*) {
  p.deghost.level = deghostLevelNamed(option + std::strlen(kDeghostLevelPrefix));
}

// Long options are named in full: "--" and a name of the table.
const LongOption* findLongOption(const char* arg, bool& takesValue) {
  for (const LongOption& option : kLongOptions)
    if (std::strcmp(arg + 1, option.name) == 0) {
      takesValue = true;
      return &option;
    }
  for (const LongOption& option : kLongFlags)
    if (std::strcmp(arg + 1, option.name) == 0) {
      takesValue = false;
      return &option;
    }
  static const LongOption deghostLevel{kDeghostLevelPrefix + 1, applyDeghostLevel};
  if (std::strncmp(arg, kDeghostLevelPrefix, std::strlen(kDeghostLevelPrefix)) == 0) {
    takesValue = false;
    return &deghostLevel;
  }
  return nullptr;
}

// The -n values are read with the plain decimal reader (no ',' accepted)
// and only their magnitude counts.
float noiseMagnitude(const char* v) { return std::fabs(std::strtof(v, nullptr)); }

struct LetterOption {
  char letter;
  bool takesValue;
  Apply apply;
};

// -n and its third character; each marks noise reduction as requested.
const LetterOption kNoiseOptions[] = {
    {'l', true, [](FusionParams& p, const char*, const char* v) { p.noise.lumaThreshold = noiseMagnitude(v); }},
    {'c', true, [](FusionParams& p, const char*, const char* v) { p.noise.colorThreshold = noiseMagnitude(v); }},
    {'L', true, [](FusionParams& p, const char*, const char* v) { p.noise.lumaFactor = noiseMagnitude(v); }},
    {'C', true, [](FusionParams& p, const char*, const char* v) { p.noise.colorFactor = noiseMagnitude(v); }},
    {'v', true, [](FusionParams& p, const char*, const char* v) { p.noise.lumaLevels = parseInteger(v); }},
    {'w', true, [](FusionParams& p, const char*, const char* v) { p.noise.colorLevels = parseInteger(v); }},
    {'r', true, [](FusionParams& p, const char*, const char* v) { p.noise.radius = parseInteger(v); }},
    {'f', false,
     [](FusionParams& p, const char*, const char*) {
       p.noise.duringFusion = true;
       p.colorspace = 1;
     }},
    {'b', false,
     [](FusionParams& p, const char*, const char*) {
       p.noise.duringFusion = true;
       p.noise.atEnd = true;
       p.colorspace = 1;
     }},
};

// Single-letter options; -h and -V are handled by the scan itself.
const LetterOption kLetterOptions[] = {
    {'a', true,
     [](FusionParams& p, const char*, const char* v) {
       int bits = parseInteger(v);
       p.outputBits = (bits == 8 || bits == 16) ? bits : 0;
     }},
    {'b', true,
     [](FusionParams& p, const char*, const char* v) {
       // A sign restricts the shift to one side; no sign gives both.
       float a = std::fabs(parseDecimal(v));
       if (v[0] != '-') p.bracketPlus = a;
       if (v[0] != '+') p.bracketMinus = -a;
     }},
    {'c', false, [](FusionParams& p, const char*, const char*) { p.colorspace = 1; }},
    {'C', false, [](FusionParams& p, const char*, const char*) { p.printCurve = true; }},
    {'d', false,
     [](FusionParams& p, const char* option, const char*) {
       if (option[2] == '\0') p.diagnostics.debugFiles = true;
       else if (option[2] == 't') p.diagnostics.showTimes = true;
       else if (option[2] == 'm') p.diagnostics.traceMemory = true;
     }},
    {'e', true, [](FusionParams& p, const char*, const char* v) { p.exposureThreshold = parseDecimal(v); }},
    {'f', false, [](FusionParams& p, const char*, const char*) { p.keepFocusBlended = true; }},
    {'j', true, [](FusionParams& p, const char*, const char* v) { p.jpegQuality = parseInteger(v); }},
    {'k', true, [](FusionParams& p, const char*, const char* v) { p.gamma = parseDecimal(v); }},
    {'l', true,
     [](FusionParams& p, const char*, const char* v) {
       // A signed value shifts the automatic level count.
       if (v[0] == '+' || v[0] == '-') {
         p.levelsOffset = parseInteger(v);
         p.levels = 0;
       } else {
         p.levels = parseInteger(v);
         p.levelsOffset = 0;
       }
     }},
    {'o', true, [](FusionParams& p, const char*, const char* v) { p.outputName = v; }},
    {'p', true, [](FusionParams& p, const char*, const char* v) { p.iterations = parseInteger(v); }},
    {'t', true, [](FusionParams& p, const char*, const char* v) { p.preservationStrength = parseDecimal(v); }},
    {'u', true, [](FusionParams& p, const char*, const char* v) { p.exposureBlendLevels = parseInteger(v); }},
    {'v', false, [](FusionParams& p, const char*, const char*) { ++p.diagnostics.verbosity; }},
    {'w', false, [](FusionParams& p, const char*, const char*) { p.wrap360 = true; }},
    {'x', true, [](FusionParams& p, const char*, const char* v) { p.raw.dcrawPath = v; }},
    {'z', true, [](FusionParams& p, const char*, const char* v) { p.exposureWeightMode = parseInteger(v); }},
};

const LetterOption* findLetterOption(const LetterOption* begin, const LetterOption* end, char letter) {
  for (const LetterOption* o = begin; o != end; ++o)
    if (o->letter == letter) return o;
  return nullptr;
}

// The option a "-x", "-dt" or "-nl" argument names exactly; null for any
// other text, which then names no option at all.
const LetterOption* findOption(const char* arg, bool& isNoise) {
  const size_t length = std::strlen(arg);
  isNoise = arg[1] == 'n';
  if (isNoise)
    return length == 3 ? findLetterOption(std::begin(kNoiseOptions), std::end(kNoiseOptions), arg[2])
                       : nullptr;
  const bool debugVariant = arg[1] == 'd' && length == 3 && (arg[2] == 't' || arg[2] == 'm');
  if (length != 2 && !debugVariant) return nullptr;
  return findLetterOption(std::begin(kLetterOptions), std::end(kLetterOptions), arg[1]);
}

// Spellings accepted besides the option names themselves.
const char* aliasOf(const char* arg) {
  if (std::strcmp(arg, "-verbose") == 0) return "-v";
  return arg;
}

// The options of the run as the result's fusion record keeps them; the
// output name (the result's own) and the raw converter's path (this
// machine's) are left out.
void recordOption(std::string& text, const char* option, const char* value) {
  if (std::strcmp(option, "-o") == 0 || std::strcmp(option, "-x") == 0) return;
  if (!text.empty()) text += ' ';
  text += option;
  if (value != nullptr) {
    text += ' ';
    text += value;
  }
}

}  // namespace

ScanResult scanArguments(int argc, const char* const* argv) {
  gParams = FusionParams{};
  if (argc > 0 && argv[0]) gParams.programName = argv[0];
  bool noiseRequested = false;

  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Only '-' introduces an option: a leading '/' is an absolute path.
    // After "--" every argument is an input name, whatever it begins with.
    if (optionsEnded || arg[0] != '-') {
      gParams.inputNames.emplace_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    // A file name that merely begins like an option ("-old.jpg") must not
    // be taken for one: only exact option names count.
    // How the engine talks to the program that runs it: not a fusion
    // setting, so it stays out of the result's fusion record.
    if (std::strcmp(arg, "--progress=machine") == 0 || std::strcmp(arg, "--progress=human") == 0) {
      gParams.machineProgress = std::strcmp(arg, "--progress=machine") == 0;
      continue;
    }
    const char* option = aliasOf(arg);
    if (std::strcmp(option, "-h") == 0) return {ScanOutcome::ShowUsage, arg};
    if (std::strcmp(option, "-V") == 0) return {ScanOutcome::ShowVersion, arg};

    Apply apply = nullptr;
    bool takesValue = false;
    if (option[1] == '-') {
      if (const LongOption* o = findLongOption(option, takesValue)) apply = o->apply;
    } else {
      bool isNoise = false;
      if (const LetterOption* o = findOption(option, isNoise)) {
        apply = o->apply;
        takesValue = o->takesValue;
        noiseRequested = noiseRequested || isNoise;
      }
    }
    if (!apply) return {ScanOutcome::UnknownOption, arg};
    const char* value = nullptr;
    if (takesValue) {
      if (i + 1 >= argc) return {ScanOutcome::MissingArgument, arg};
      value = argv[++i];
    }
    apply(gParams, option, value);
    recordOption(gParams.optionText, option, value);
  }

  // A noise option without -nf/-nb means noise reduction of the result.
  if (noiseRequested && !gParams.noise.duringFusion) gParams.noise.atEnd = true;
  return {};
}

void parseCommandLine(int argc, const char* const* argv) {
  ScanResult result = scanArguments(argc, argv);
  switch (result.outcome) {
    case ScanOutcome::Run:
      return;
    case ScanOutcome::ShowUsage:
      printUsage();
      std::exit(0);
    case ScanOutcome::ShowVersion:
      printVersion();
      std::exit(0);
    case ScanOutcome::MissingArgument:
      fatalError("Option " + result.option + " needs an argument");
    case ScanOutcome::UnknownOption:
      fatalError("Unknown option " + result.option);
  }
}
