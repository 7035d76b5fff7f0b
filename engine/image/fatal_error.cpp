// The engine's single way out after an unrecoverable error.
#include <cstdio>
#include <cstdlib>

#include "engine/image/image_utils.h"

void fatalError(const std::string& message) {
  std::printf("Fatal Error: %s\n", message.c_str());
  std::fflush(stdout);
  std::exit(1);
}
