// The raw converter's option words (dcraw's command line) read as settings
// of the built-in raw decoder. Each setting keeps the meaning the option
// has for dcraw; a field is only set when an option gave it, so the
// decoder's own defaults stay in force otherwise.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

struct RawDecodeParams {
  std::optional<std::array<unsigned, 4>> greybox;  // -A x y w h: white balance from this box
  std::optional<std::array<float, 4>> userMul;     // -r: white balance multipliers
  // -C red blue: lens scale factors, kept as their reciprocals (the
  // decoder's aber[0] and aber[2]).
  std::optional<double> aberRed;
  std::optional<double> aberBlue;
  std::optional<double> gammaPower;  // -g power slope, -4: the curve's 1/power
  std::optional<double> gammaSlope;
  std::optional<float> bright;          // -b
  std::optional<float> noiseThreshold;  // -n
  std::optional<int> highlight;         // -H
  std::optional<int> quality;           // -q
  std::optional<int> outputBps;         // -4, -6
  std::optional<int> outputColor;       // -o
  std::optional<int> userFlip;          // -t
  std::optional<int> userBlack;         // -k
  std::optional<int> userSaturation;    // -S
  std::optional<int> medianPasses;      // -m
  std::optional<int> cameraMatrix;      // +M (3), -M (0)
  std::optional<unsigned> shotSelect;   // -s
  bool halfSize = false;                // -h
  bool fourColorRgb = false;            // -f
  bool autoWhiteBalance = false;        // -a
  bool cameraWhiteBalance = false;      // -w
  bool noAutoBright = false;            // -W, -4
  bool noFujiRotate = false;            // -j
};

// One option word the decoder knows: how many words follow it and whether
// it is honoured (false: recognised, warned about and skipped).
struct RawOptionRule {
  std::string option;
  int argumentCount;
  bool honoured;
};

// Every option of the table, in table order.
std::vector<RawOptionRule> rawOptionRules();

// Reads the option words (a converter command without program and file
// name) into params. Options the decoder cannot honour, unknown words and
// bad numbers do not stop the reading: each adds one warning line (no line
// end) to warnings and is skipped.
void readRawDecodeOptions(const std::vector<std::string>& words, RawDecodeParams& params,
                          std::vector<std::string>& warnings);
