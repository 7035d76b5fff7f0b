/*
 * Reads the result lines from an engine's captured output by passing it through an
 * EngineOutputSplitter whose callback fills the report; the human text the splitter returns is
 * dropped.
 */
#include "frontend/engine_client/engine_report.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "frontend/engine_client/engine_output.h"
#include "frontend/util/gui_services.h"

namespace {

// Accepts only whole decimal text within int32 range: "12" passes; "12a", "" and "3000000000" fail
// and leave number unchanged.
bool toInt32(const std::string& text, int32_t& number) {
  if (text.empty()) return false;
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
  bool ended = false;
  EngineOutputSplitter splitter;
  splitter.onMachineLine = [&](const std::string& word, const std::string& value) {
    // After a bad level count, every later machine line in the log is ignored.
    if (ended) return;
    if (word == "levels" && !toInt32(value, report.levelCount)) {
      debugLog("parseLastStdout: 13: Type mismatch");
      ended = true;
    } else if (word == "output") {
      report.outputName = value;
    }
  };
  splitter.split(log);
  // Without finish, a last machine line that has no newline would never be read.
  splitter.finish();
}
