// What the engine reports about its run in its machine lines
// (engine_output.h): "@output <file>" and "@levels <n>".
#pragma once

#include <cstdint>
#include <string>

struct EngineReport {
  int32_t levelCount = 0;   // "@levels "
  std::string outputName;   // "@output "
};

// Reads the "@levels" and "@output" lines of log into report. A missing
// line leaves its value as it was; a level count that is not a number is
// logged ("parseLastStdout: 13: Type mismatch") and ends the parse, so
// what follows it is then not read. Human lines are never read.
void parseLastStdout(const std::string& log, EngineReport& report);
