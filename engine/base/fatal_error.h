// The end of a run that cannot go on.
#pragma once

#include <string>

#include "engine/base/engine_error.h"

// Throws EngineError(message): main prints "Fatal Error: <message>" and
// ends the run with status 1.
[[noreturn]] void fatalError(const std::string& message);
