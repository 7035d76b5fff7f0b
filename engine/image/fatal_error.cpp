// The engine's single way out after an unrecoverable error.
#include "engine/image/console.h"
#include "engine/image/image_utils.h"

void fatalError(const std::string& message) {
  consoleStartLine();
  consolePrintf("Fatal Error: %s\n", message.c_str());
  endRunWithStatus(1);
}
