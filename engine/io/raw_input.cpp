// Camera raw input: identification and conversion by the built-in decoder
// or the outside converter. The outside converter's conversion writes its TIFF to the converter's standard output (-c),
// which goes straight into the caller's temporary file, so no file beside
// the input is created or replaced and read-only folders work.
#include "engine/base/console.h"
#include "engine/io/raw_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/base/child_process.h"
#include "engine/base/fatal_error.h"
#include "engine/io/builtin_raw_decoder.h"

namespace {

// The text shown when an outside conversion fails or leaves an empty file; it lists the likely
// causes because the exit status alone does not tell them apart.
const char* const kCouldNotConvert =
    "Could not convert RAW file.  Possible causes:\n"
    " (1) DCRaw not found\n"
    " (2) Image file does not exist\n"
    " (3) Image file is not a supported RAW format\n"
    " (4) This version of DCRaw does not work on this operating system\n\n";

// The converter reads a leading '-' or '+' as the start of an option.
std::string fileArgument(const std::string& path) {
  // Example: "-x.nef" becomes "./-x.nef", which names the same file in the working folder but no
  // longer starts with '-'; an empty path is passed unchanged.
  if (!path.empty() && (path[0] == '-' || path[0] == '+')) return "./" + path;
  return path;
}

// Compares whole words only, so "-h" is found in "-q 3 -h" but not inside "-hx".
bool hasWord(const std::string& text, const char* word) {
  for (const std::string& w : splitOptionWords(text))
    if (w == word) return true;
  return false;
}

// Runs the identification command; false when the converter did not start.
bool identify(const std::string& path, const RawSettings& settings, std::string& output) {
  // Only whether the child started is reported; its exit status is not looked at, so a converter
  // that starts but rejects the file still gives true, and the callers then search or print
  // whatever it wrote.
  return runCapturingOutput(rawIdentifyCommand(rawConverterPath(settings), path), output).started;
}

// A missing or unreadable file counts as size 0, which convertRaw treats like an empty output.
off_t fileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

}  // namespace

// Only space and tab separate words and quotes have no meaning, so a quoted text with a blank is
// split; example: " -H  2\t-w " gives "-H", "2", "-w".
std::vector<std::string> splitOptionWords(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!current.empty()) words.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

std::vector<std::string> rawConversionOptions(const std::string& rawOptions) {
  // "-T" leads every conversion; the defaults -H 2 -w apply only when the option text yields no
  // words, so text of blanks alone also gets them.
  std::vector<std::string> options{"-T"};
  std::vector<std::string> words = splitOptionWords(rawOptions);
  if (words.empty()) words = {"-H", "2", "-w"};
  options.insert(options.end(), words.begin(), words.end());
  return options;
}

std::vector<std::string> rawConversionCommand(const std::string& converter,
                                              const std::string& rawOptions, float exposure,
                                              const std::string& extra,
                                              const std::string& sourcePath) {
  // "-c" sends the image to standard output, which convertRaw points at the caller's file; the
  // file name must stay last, after the options, the brightness and the extra words.
  std::vector<std::string> argv{converter, "-c"};
  for (const std::string& word : rawConversionOptions(rawOptions)) argv.push_back(word);
  char brightness[64];
  // Example: exposure 1 gives "2.00", -1 gives "0.50", 0 gives "1.00"; powers closer than 0.005
  // print alike.
  std::snprintf(brightness, sizeof brightness, "%.2f", std::pow(2.0f, exposure));
  argv.push_back("-b");
  argv.push_back(brightness);
  for (const std::string& word : splitOptionWords(extra)) argv.push_back(word);
  argv.push_back(fileArgument(sourcePath));
  return argv;
}

// "-i" identifies without converting and "-v" adds the verbose lines, among them the "Output
// size:" line that probeRawSize reads.
std::vector<std::string> rawIdentifyCommand(const std::string& converter, const std::string& path) {
  return {converter, "-i", "-v", fileArgument(path)};
}

bool parseOutputSizeLine(const std::string& line, int& width, int& height) {
  if (line.find("Output size: ") == std::string::npos) return false;
  // Example: "Output size: 4000 x 3000" leaves " 4000 x 3000"; atoi skips the leading blank and
  // stops at the next one, giving 4000 and 3000.
  std::string size = line.substr(line.rfind(':') + 1);
  size_t x = size.find('x');
  if (x == std::string::npos) return false;
  int w = std::atoi(size.substr(0, x).c_str());
  int h = std::atoi(size.substr(x + 1).c_str());
  // A part that is not a number, or is zero, gives 0 from atoi and is rejected, leaving width and
  // height untouched.
  if (w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

bool rawOptionsHalfSize(const std::string& rawOptions) { return hasWord(rawOptions, "-h"); }

bool rawOptionsSixteenBit(const std::string& rawOptions) {
  return hasWord(rawOptions, "-4") || hasWord(rawOptions, "-6");
}

std::string rawConverterPath(const RawSettings& settings) {
  return settings.dcrawPath.empty() ? std::string("dcraw") : settings.dcrawPath;
}

bool usesBuiltinRawDecoder(const RawSettings& settings) {
  return settings.dcrawPath.empty() || settings.dcrawPath == "builtin";
}

void* decodeRawInMemory(const std::string& sourcePath, float exposure, const RawSettings& settings,
                        Region& region, int& pixelBytes, int& bits) {
  // The very words an outside converter would get, so that both read the
  // options (and the brightness) alike.
  std::vector<std::string> words =
      rawConversionCommand("", settings.options, exposure, "", sourcePath);
  // Drops the empty converter name at the front and the file name at the back, keeping "-c", the
  // options, "-b" and the brightness; the path goes to the decoder separately, so it carries no
  // "./" prefix.
  words.erase(words.begin());
  words.pop_back();
  consolePrintf("\nConverting RAW file...\n");
  std::fflush(stdout);
  DecodedRaw image = decodeBuiltinRaw(sourcePath, words);
  region.width = image.width;
  region.height = image.height;
  pixelBytes = image.pixelBytes;
  bits = image.bits;
  return image.pixels;
}

int probeRawSize(const std::string& path, Region& region, const RawSettings& settings) {
  if (usesBuiltinRawDecoder(settings)) {
    int width = 0;
    int height = 0;
    // Any non-zero probe result becomes -1, so callers only tell found from not found.
    if (probeBuiltinRaw(path, width, height) != 0) return -1;
    region.width = width;
    region.height = height;
    return 0;
  }
  std::string output;
  if (!identify(path, settings, output)) return -1;
  bool found = false;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    int width = 0;
    int height = 0;
    // A later matching line overrides an earlier one.
    if (parseOutputSizeLine(output.substr(start, end - start), width, height)) {
      region.width = width;
      region.height = height;
      found = true;
    }
    // On the last line end equals the size, so start passes the size and the loop ends; a trailing
    // '\r' stays in the line but atoi stops before it.
    start = end + 1;
  }
  return found ? 0 : -1;
}

int convertRaw(const std::string& sourcePath, const std::string& tiffPath, float exposure,
               const RawSettings& settings, const std::string& extra) {
  std::vector<std::string> argv = rawConversionCommand(rawConverterPath(settings), settings.options,
                                                       exposure, extra, sourcePath);
  consolePrintf("\nConverting RAW file...\n");
  std::fflush(stdout);
  // The child's standard output goes into tiffPath, so nothing is written beside the input.
  ChildResult result = runToFile(argv, tiffPath);
  // A converter that exits with 0 but writes nothing has failed as well.
  if (result.exitStatus != 0 || fileSize(tiffPath) == 0) {
    // The empty or partial file is removed before the run ends; the status is printed even when it
    // is 0, which marks the empty-output case.
    unlink(tiffPath.c_str());
    consolePrintf("Return value: %d\n\n", result.exitStatus);
    fatalError(kCouldNotConvert);
  }
  return 0;
}

void printRawInfo(const std::string& path, const RawSettings& settings) {
  if (usesBuiltinRawDecoder(settings)) {
    RawShotInfo info;
    std::string reason;
    if (!readBuiltinRawInfo(path, info, reason))
      fatalError("Cannot decode RAW file " + path + ": " + reason + "\n");
    // Formats the built-in reading into the same kind of lines the outside converter prints, so
    // --info looks alike either way.
    consoleWrite(formatRawInfo(path, info));
    std::fflush(stdout);
    return;
  }
  std::string output;
  // Unlike a built-in decoding failure, a converter that cannot start only prints a line and
  // returns.
  if (!identify(path, settings, output)) {
    consolePrintf("Cannot start the raw converter: %s\n", rawConverterPath(settings).c_str());
    return;
  }
  // The converter's identification text is passed through without parsing.
  consoleWrite(output);
  std::fflush(stdout);
}
