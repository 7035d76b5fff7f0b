// One photograph named twice on a command line (the same name again, a
// symbolic or hard link, another path to it) is one frame, not two: fused
// twice it would count double in every weight.
#pragma once

#include <string>
#include <vector>

// The inputs with every later name of a file already named left out, each
// with the line "Warning: <later> is the same file as <earlier>, used
// once". Names that cannot be looked up are kept, for the checks that
// follow to report.
std::vector<std::string> withoutRepeatedFiles(const std::vector<std::string>& inputs);
