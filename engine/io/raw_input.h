// Camera raw input: by the built-in decoder (LibRaw, builtin_raw_decoder.h)
// or by an outside converter such as dcraw (RawSettings: converter path
// and options). An outside converter is always started with an argument
// vector, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "engine/imaging/pixel.h"

// How raw files are converted: the converter program and the --raw
// option text (empty: the converter's default options). Both the built-in
// decoder and an outside converter read the same option words.
struct RawSettings {
  std::string dcrawPath;  // empty or "builtin": the built-in decoder
  std::string options;
};

// True when raw files are decoded inside the engine.
bool usesBuiltinRawDecoder(const RawSettings& settings);

// Decodes a raw file inside the engine into pixels from trackedAlloc (the
// caller frees them), with brightness 2^exposure and the settings'
// options; fills region's size, pixelBytes and bits. A failure ends the
// run.
void* decodeRawInMemory(const std::string& sourcePath, float exposure, const RawSettings& settings,
                        Region& region, int& pixelBytes, int& bits);

// Built-in decoder: the upright full-size output size. Outside converter:
// runs "<converter> -i -v <path>" and takes the size from its last
// "Output size: W x H" line. Returns 0 and fills region.width/height when
// a size was found, non-zero otherwise (converter missing, unsupported
// file).
int probeRawSize(const std::string& path, Region& region, const RawSettings& settings);

// Outside converter only: converts sourcePath into the TIFF file tiffPath with brightness
// 2^exposure; extra is further option text (words split at blanks). The
// converter writes straight to tiffPath, nothing is written beside the
// input. Returns 0; a failed conversion ends the run.
int convertRaw(const std::string& sourcePath, const std::string& tiffPath, float exposure,
               const RawSettings& settings, const std::string& extra = "");

// Prints the identification lines for path (used by --info): the outside
// converter's own, or the same lines made from the built-in decoder's
// reading. A file the built-in decoder cannot read ends the run.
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

// The outside converter's path: settings.dcrawPath, or "dcraw" when empty.
std::string rawConverterPath(const RawSettings& settings);
