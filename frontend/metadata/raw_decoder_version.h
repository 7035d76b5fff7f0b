// The name and version of the raw decoder built into the engine, as the
// front end reports it.
#pragma once

#include <string>

// "LibRaw <major>.<minor>.<patch>" of the library the programs are built with.
std::string builtinRawDecoderVersion();
