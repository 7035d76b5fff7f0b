// What the engine reports about its run in the parameter lines it prints
// before fusing: "Output: %s" and "Levels: %d".
#pragma once

#include <cstdint>
#include <string>

struct EngineReport {
  int32_t levelCount = 0;   // "Levels: "
  std::string outputName;   // "Output: "
};

// Reads the first "Levels: " and "Output: " lines of log into report. A
// missing label leaves its value as it was; a level count that is not a
// number is logged ("parseLastStdout: 13: Type mismatch") and ends the
// parse, so the output name is then not read.
void parseLastStdout(const std::string& log, EngineReport& report);
