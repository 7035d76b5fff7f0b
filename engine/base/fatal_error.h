// The end of a run that cannot go on.
#pragma once

#include <string>

[[noreturn]] void fatalError(const std::string& message);
