// The mark of a result this engine wrote: "Orvane <version>", stored as
// the TIFF Software tag or, in a JPEG file, as a comment. Tools that run
// the engine over folders tell their own earlier results from other files
// by it.
#pragma once

#include <string>

// "Orvane <version>".
std::string resultMarkText();

// Adds the mark to the finished TIFF file at path.
void markTiffResult(const std::string& path);
