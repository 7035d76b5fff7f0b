// The engine's single way out after an unrecoverable error.
#include "engine/base/console.h"
#include "engine/base/fatal_error.h"

void fatalError(const std::string& message) {
  consoleStartLine();
  consolePrintf("Fatal Error: %s\n", message.c_str());
  endRunWithStatus(1);
}
