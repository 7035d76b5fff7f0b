/*
 * Pulls the level count and the output name out of the engine's log text with labelValue, and
 * converts the count with toInt32.
 */
#include "frontend/process/engine_report.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "frontend/util/gui_services.h"

namespace {

// The text after the first label up to the end of its line, without blanks
// at either end; false when the label is missing.
bool labelValue(const std::string& log, const std::string& label, std::string& value) {
  // Only the first occurrence of the label counts.
  const size_t start = log.find(label);
  if (start == std::string::npos) return false;
  const size_t from = start + label.size();
  const size_t end = log.find_first_of("\r\n", from);
  value = log.substr(from, end == std::string::npos ? std::string::npos : end - from);
  const size_t first = value.find_first_not_of(" \t");
  const size_t last = value.find_last_not_of(" \t");
  // A value made only of blanks and tabs becomes empty; "Output:  a.tif \r" gives "a.tif".
  value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
  return true;
}

bool toInt32(const std::string& text, int32_t& number) {
  if (text.empty()) return false;
  // errno is cleared so that ERANGE reflects only this call; the range test also rejects values
  // such as "3000000000" that fit in long long but not in int32_t.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max())
    return false;
  number = static_cast<int32_t>(v);
  return true;
}

}  // namespace

void parseLastStdout(const std::string& log, EngineReport& report) {
  std::string text;
  // An empty or non-numeric value fails toInt32, which writes number only on success, so
  // levelCount keeps its old value.
  if (labelValue(log, "Levels: ", text) && !toInt32(text, report.levelCount)) {
    debugLog("parseLastStdout: 13: Type mismatch");
    return;
  }
  if (labelValue(log, "Output: ", text)) report.outputName = text;
}
