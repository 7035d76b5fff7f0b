/*
 * Reads a camera raw file's size and shooting data by running the engine with "--info" (adding "-x
 * <converter>" when an outside converter is chosen). The output is collected into stdoutLog
 * through a listener and then searched for labelled values. Each value runs from its label to an
 * end marker and is trimmed. A missing label leaves its field as it was, and a label without its
 * end marker ends the parse.
 */
#include "frontend/engine_client/raw_utils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "frontend/util/app_error.h"
#include "frontend/util/conversions.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/program_paths.h"
#include "frontend/util/utilities.h"

namespace {


// False for an empty path, a missing file, or anything that is not a regular file, such as a
// folder.
bool isRegularFile(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Trims only spaces, not tabs; text made only of spaces gives "".
std::string trimSpaces(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(' ');
  return text.substr(b, e - b + 1);
}

// Case-insensitive search starting at from, clamped to the text size; npos when nothing is found.
// For example, "sec" in "1/200 SEC" is found at 6.
size_t findNoCase(const std::string& text, const std::string& what, size_t from) {
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())),
                        text.end(), what.begin(), what.end(), [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                        });
  return it == text.end() ? std::string::npos : static_cast<size_t>(it - text.begin());
}

// The text after label up to the end marker, trimmed; false when the label
// is missing; an error when the end marker is.
bool valueAfter(const std::string& log, const std::string& label, const std::string& endMarker,
                bool endIgnoresCase, std::string& value) {
  // Only the first occurrence of the label in the whole log is used.
  size_t at = log.find(label);
  if (at == std::string::npos) return false;
  size_t start = at + label.size();
  size_t end = endIgnoresCase ? findNoCase(log, endMarker, start) : log.find(endMarker, start);
  // parseStdout catches this error, so every field after this one keeps its old value.
  if (end == std::string::npos) throw AppError(AppErrorCode::InvalidCall, "Invalid procedure call or argument");
  value = trimSpaces(log.substr(start, end - start));
  return true;
}

}  // namespace

RawUtils::RawUtils() : dcrawLocation(getDcrawLocation()), orvaneLocation(getOrvaneLocation()) {}

bool RawUtils::isDCRawInstalled() const { return isRegularFile(dcrawLocation); }

bool RawUtils::readRawMetadata(const std::string& rawFile) {
  try {
    ProcessRunner runner;
    runner.addListener([this](const std::string& m) { procListener_stdOutArrived(m); });
    stdoutLog.clear();
    // stdoutLog is cleared before this check, so a refused query leaves it empty and the engine is
    // not run.
    if ((!usesBuiltinDecoder() && !isDCRawInstalled()) || !isRegularFile(rawFile)) return false;
    std::vector<std::string> argv = {orvaneLocation};
    if (!usesBuiltinDecoder()) argv.insert(argv.end(), {"-x", dcrawLocation});
    argv.insert(argv.end(), {"--info", rawFile});
    runner.launchDirectory = launchDirectory.empty() ? getProgramFolder() : launchDirectory;
    int32_t rc = runner.execute(argv);
    // The exit code is only logged: the log is parsed and true is returned whatever the engine
    // returned.
    debugLog("readRawMetadata returned: " + std::to_string(rc) + "\r\n\r\nSTDOUT: " + stdoutLog);
    parseStdout();
    return true;
  } catch (const std::exception& e) {
    debugLog(std::string("readRawMetadata error: 0: ") + e.what());
    return false;
  }
}

void RawUtils::parseStdout() {
  try {
    std::string log = stdoutLog;
    // Turning '\n' into '\r' lets the "\r" end marker close a line under either line ending.
    std::replace(log.begin(), log.end(), '\n', '\r');
    std::string value;
    if (valueAfter(log, "Output size: ", "\r", false, value)) {
      // The value is split at the first 'x' or 'X': "6000 x 4000" gives "6000 " for the width and
      // " 4000" for the height. A size without 'x' is an error.
      size_t x = value.find_first_of("xX");
      if (x == std::string::npos) throw AppError(AppErrorCode::InvalidCall, "Invalid procedure call or argument");
      width = toInt32Rounded(parseLeadingNumber(value.substr(0, x)));
      height = toInt32Rounded(parseLeadingNumber(value.substr(x + 1)));
    }
    // The value ends at "sec" in any case, so the unit is dropped: "1/200.0 sec" becomes
    // "1/200.0".
    if (valueAfter(log, "Shutter: ", "sec", true, value)) shutter = value;
    if (valueAfter(log, "Aperture: ", "\r", false, value)) aperture = value;
    if (valueAfter(log, "Timestamp: ", "\r", false, value)) timestamp = value;
    if (valueAfter(log, "Focal length: ", "\r", false, value)) focalLength = value;
  } catch (const AppError& e) {
    debugLog("parseStdout: " + std::to_string(e.number()) + ": " + e.description());
  }
}
