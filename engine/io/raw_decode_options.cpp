/*
 * Turns dcraw-style option words into RawDecodeParams settings for the built-in raw decoder. A
 * table pairs each option with the count of number words that follow it and a function that sets
 * fields from them. readRawDecodeOptions walks the words, finds each rule, consumes its values,
 * parses and range-checks them, then applies them. Unknown, unhonoured, incomplete or unusable
 * options add a warning instead of failing. rawOptionRules hands the table out.
 */
#include "engine/io/raw_decode_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

using Args = std::vector<double>;
using Apply = void (*)(RawDecodeParams&, const Args&);

// One option word, how many value words follow it, and how those values set the params.
struct Rule {
  const char* option;
  int argumentCount;
  Apply apply;  // nullptr: recognised but not honoured
};

// dcraw's options and what each sets. Output-format words (-T, -c) have
// nothing to set: the decoder hands its pixels over in memory.
const Rule kRules[] = {
    {"-w", 0, [](RawDecodeParams& p, const Args&) { p.cameraWhiteBalance = true; }},
    {"-a", 0, [](RawDecodeParams& p, const Args&) { p.autoWhiteBalance = true; }},
    {"-A", 4,
     [](RawDecodeParams& p, const Args& a) {
       // argumentsFit has already rejected negatives and values beyond an int, so these unsigned
       // casts see only non-negative numbers.
       p.greybox = {static_cast<unsigned>(a[0]), static_cast<unsigned>(a[1]),
                    static_cast<unsigned>(a[2]), static_cast<unsigned>(a[3])};
     }},
    {"-r", 4,
     [](RawDecodeParams& p, const Args& a) {
       p.userMul = {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]),
                    static_cast<float>(a[3])};
     }},
    {"+M", 0, [](RawDecodeParams& p, const Args&) { p.cameraMatrix = 3; }},
    {"-M", 0, [](RawDecodeParams& p, const Args&) { p.cameraMatrix = 0; }},
    {"-C", 2,
     [](RawDecodeParams& p, const Args& a) {
       // Reciprocals of the given factors: "-C 2 0.5" gives aberRed 0.5 and aberBlue 2. A zero
       // never reaches here, because argumentsFit rejects it.
       p.aberRed = 1.0 / a[0];
       p.aberBlue = 1.0 / a[1];
     }},
    {"-n", 1, [](RawDecodeParams& p, const Args& a) { p.noiseThreshold = static_cast<float>(a[0]); }},
    {"-H", 1, [](RawDecodeParams& p, const Args& a) { p.highlight = static_cast<int>(a[0]); }},
    {"-t", 1, [](RawDecodeParams& p, const Args& a) { p.userFlip = static_cast<int>(a[0]); }},
    {"-o", 1, [](RawDecodeParams& p, const Args& a) { p.outputColor = static_cast<int>(a[0]); }},
    {"-k", 1, [](RawDecodeParams& p, const Args& a) { p.userBlack = static_cast<int>(a[0]); }},
    {"-S", 1, [](RawDecodeParams& p, const Args& a) { p.userSaturation = static_cast<int>(a[0]); }},
    {"-s", 1, [](RawDecodeParams& p, const Args& a) { p.shotSelect = static_cast<unsigned>(a[0]); }},
    {"-q", 1, [](RawDecodeParams& p, const Args& a) { p.quality = static_cast<int>(a[0]); }},
    {"-h", 0, [](RawDecodeParams& p, const Args&) { p.halfSize = true; }},
    {"-f", 0, [](RawDecodeParams& p, const Args&) { p.fourColorRgb = true; }},
    {"-m", 1, [](RawDecodeParams& p, const Args& a) { p.medianPasses = static_cast<int>(a[0]); }},
    {"-b", 1, [](RawDecodeParams& p, const Args& a) { p.bright = static_cast<float>(a[0]); }},
    {"-W", 0, [](RawDecodeParams& p, const Args&) { p.noAutoBright = true; }},
    {"-g", 2,
     [](RawDecodeParams& p, const Args& a) {
       // A power of 0 leaves the curve's power as it is, as dcraw does.
       if (a[0] != 0) p.gammaPower = 1.0 / a[0];
       // The slope is taken as given, even when a power of 0 left gammaPower alone.
       p.gammaSlope = a[1];
     }},
    {"-j", 0, [](RawDecodeParams& p, const Args&) { p.noFujiRotate = true; }},
    {"-6", 0, [](RawDecodeParams& p, const Args&) { p.outputBps = 16; }},
    // 16-bit linear: -6 -W -g 1 1.
    {"-4", 0,
     [](RawDecodeParams& p, const Args&) {
       p.outputBps = 16;
       p.noAutoBright = true;
       p.gammaPower = 1.0;
       p.gammaSlope = 1.0;
     }},
    {"-T", 0, [](RawDecodeParams&, const Args&) {}},
    {"-c", 0, [](RawDecodeParams&, const Args&) {}},
    // Recognised, but the decoder has no such setting.
    {"-d", 0, nullptr},
    {"-D", 0, nullptr},
    {"-p", 1, nullptr},
    {"-P", 1, nullptr},
    {"-K", 1, nullptr},
    {"-v", 0, nullptr},
    {"-e", 0, nullptr},
    {"-E", 0, nullptr},
    {"-i", 0, nullptr},
    {"-I", 0, nullptr},
    {"-z", 0, nullptr},
};

// Exact, case-sensitive match, so "-w" and "-W" are different rules. Returns a pointer into the
// static table, or nullptr.
const Rule* findRule(const std::string& word) {
  for (const Rule& rule : kRules)
    if (word == rule.option) return &rule;
  return nullptr;
}

// A whole word read as a finite number.
bool parseNumber(const std::string& word, double& value) {
  // strtod on an empty word would stop at its terminator and read as 0, so it is rejected first.
  if (word.empty()) return false;
  // errno is cleared because strtod only sets it on failure; a stale value would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  // The whole word must be consumed, so "1.5x" fails; "inf" and "nan" parse but are rejected as
  // not finite.
  return errno == 0 && end != nullptr && *end == '\0' && std::isfinite(value);
}

// Numbers the settings can hold: no negative counts or sizes, no division
// by zero, nothing beyond an int.
bool argumentsFit(const std::string& option, const Args& args) {
  for (double v : args) {
    // Keeps every later cast to int or unsigned within range.
    if (std::fabs(v) > 2147483647.0) return false;
    // Only -k, -S and -t accept negative values.
    if (option != "-k" && option != "-S" && option != "-t" && v < 0) return false;
    if (option == "-C" && v == 0) return false;
  }
  return true;
}

}  // namespace

// A fresh copy on each call: the option word, its value count and whether the decoder honours it.
std::vector<RawOptionRule> rawOptionRules() {
  std::vector<RawOptionRule> rules;
  for (const Rule& rule : kRules) rules.push_back({rule.option, rule.argumentCount, rule.apply != nullptr});
  return rules;
}

void readRawDecodeOptions(const std::vector<std::string>& words, RawDecodeParams& params,
                          std::vector<std::string>& warnings) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const Rule* rule = findRule(word);
    if (rule == nullptr) {
      warnings.push_back("Warning: the built-in raw decoder does not know the option " + word +
                         " and ignores it");
      continue;
    }
    const size_t count = static_cast<size_t>(rule->argumentCount);
    // Example: words {"-n"} give i 0 and count 1, so 0 + 1 >= 1 and -n is dropped. A count of 0
    // never triggers this.
    if (i + count >= words.size()) {
      warnings.push_back("Warning: the raw option " + word + " lacks its values and is ignored");
      // Every remaining word would belong to this option, so reading stops.
      break;
    }
    std::vector<std::string> values(words.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                    words.begin() + static_cast<std::ptrdiff_t>(i + count) + 1);
    // Values are skipped even for unhonoured options, so "-p file" does not read "file" as an
    // option.
    i += count;
    if (rule->apply == nullptr) {
      warnings.push_back("Warning: the built-in raw decoder cannot honour the option " + word +
                         " and ignores it");
      continue;
    }
    Args args;
    bool ok = true;
    // Once ok is false it stays false; args is then never used.
    for (const std::string& v : values) {
      double number = 0;
      ok = ok && parseNumber(v, number);
      args.push_back(number);
    }
    // One bad value drops the whole option; none of its values are applied.
    if (!ok || !argumentsFit(word, args)) {
      std::string given;
      for (const std::string& v : values) given += " " + v;
      warnings.push_back("Warning: the raw option " + word + given +
                         " has values the built-in raw decoder cannot use and is ignored");
      continue;
    }
    // Rules apply in word order, so later options override earlier ones: "-g 2.2 4.5 -4" ends with
    // gammaPower 1.0.
    rule->apply(params, args);
  }
}
