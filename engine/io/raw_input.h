// Camera raw input through the outside converter dcraw (RawSettings:
// converter path and options). The converter is always started with an
// argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "engine/imaging/pixel.h"

// How raw files are converted: the converter program and the --raw
// option text (empty: the converter's default options).
struct RawSettings {
  std::string dcrawPath = "dcraw";  // empty counts as "dcraw"
  std::string options;
};

// Runs "<converter> -i -v <path>" and takes the size from its last
// "Output size: W x H" line. Returns 0 and fills region.width/height when
// a size was found, non-zero otherwise (converter missing, unsupported
// file).
int probeRawSize(const std::string& path, Region& region, const RawSettings& settings);

// Converts sourcePath into the TIFF file tiffPath with brightness
// 2^exposure; extra is further option text (words split at blanks). The
// converter writes straight to tiffPath, nothing is written beside the
// input. Returns 0; a failed conversion ends the run.
int convertRaw(const std::string& sourcePath, const std::string& tiffPath, float exposure,
               const RawSettings& settings, const std::string& extra = "");

// Copies the converter's identification lines for path to standard output
// (used by --info).
void printRawInfo(const std::string& path, const RawSettings& settings);

// --- Pieces of the above, exposed for tests and for the callers ---

// Splits option text into words at blanks and tabs (empty words dropped).
std::vector<std::string> splitOptionWords(const std::string& text);

// The conversion options: "-T" and the --raw words, or "-T -H 2 -w" when
// rawOptions is empty.
std::vector<std::string> rawConversionOptions(const std::string& rawOptions);

// The full argument vector of a conversion: converter, -c, the conversion
// options, "-b" and the brightness 2^exposure as "%.2f", the extra words,
// then the file name (prefixed with "./" when it starts with '-' or '+').
std::vector<std::string> rawConversionCommand(const std::string& converter,
                                              const std::string& rawOptions, float exposure,
                                              const std::string& extra,
                                              const std::string& sourcePath);

// The identification argument vector: converter, -i, -v, file name.
std::vector<std::string> rawIdentifyCommand(const std::string& converter, const std::string& path);

// Reads "W x H" after the last ':' of a line containing "Output size: ".
// Returns true (and the size) only for a matching line with positive sizes.
bool parseOutputSizeLine(const std::string& line, int& width, int& height);

// True when the converter options ask for half-size output ("-h").
bool rawOptionsHalfSize(const std::string& rawOptions);
// True when the converter options ask for 16-bit output ("-4" or "-6").
bool rawOptionsSixteenBit(const std::string& rawOptions);

// The converter path in use: settings.dcrawPath, or "dcraw" when empty.
std::string rawConverterPath(const RawSettings& settings);
