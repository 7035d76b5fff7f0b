/*
 * Makes the row-read error and prints errors: a row read prints its bare message, and any other
 * error first ends a pending console line.
 */
#include "engine/base/engine_error.h"

#include "engine/base/console.h"

EngineError rowReadError(unsigned row) {
  return EngineError("Error reading scanline " + std::to_string(row), EngineError::kRowReadStatus);
}

void printEngineError(const EngineError& error) {
  if (error.status() == EngineError::kRowReadStatus) {
    consolePrintf("%s\n", error.what());
    return;
  }
  consoleStartLine();
  consolePrintf("Fatal Error: %s\n", error.what());
}
