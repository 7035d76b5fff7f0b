/*
 * Writes a version mark into a finished TIFF as its Software tag, so later runs can tell the
 * engine's own results apart; the version comes from ORVANE_VERSION, or "unknown".
 */
#include "engine/io/result_mark.h"

#include <tiffio.h>

#include "engine/base/fatal_error.h"

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

std::string resultMarkText() { return std::string("Orvane ") + ORVANE_VERSION; }

void markTiffResult(const std::string& path) {
  TIFF* handle = TIFFOpen(path.c_str(), "r+");
  if (handle == nullptr) fatalError("Cannot open TIFF file for r+: " + path);
  const std::string mark = resultMarkText();
  // The directory is written anew after the image data; the data stays.
  const bool marked = TIFFSetField(handle, TIFFTAG_SOFTWARE, mark.c_str()) == 1 && TIFFRewriteDirectory(handle) == 1;
  TIFFClose(handle);
  // A failure to set the tag or to rewrite the directory ends the run, after the file is closed.
  if (!marked) fatalError("Cannot finish the result file " + path);
}
