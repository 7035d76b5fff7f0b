/*
 * Turns a message into a thrown EngineError with the fatal status.
 */
#include "engine/base/fatal_error.h"

void fatalError(const std::string& message) { throw EngineError(message); }
