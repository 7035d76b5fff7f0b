// Recognising the engine's own results: a result it wrote carries the mark
// "Orvane <version>" (the TIFF Software tag; in a JPEG file a comment, or an
// Exif Software tag). A file without the mark is someone else's, however
// it is named, and is never taken for an earlier result nor overwritten.
#pragma once

#include <string>

// Whether path is a TIFF or JPEG file that carries the engine's mark.
bool carriesOrvaneMark(const std::string& path);

// Whether path is a whole TIFF or JPEG image that decodes to its last row
// without an error or a warning (a truncated or empty file does not).
bool isCompleteImage(const std::string& path);

// What an existing file at a result's name is to a batch.
enum class ExistingFile {
  None,            // nothing there
  Foreign,         // not the engine's result: keep it, write elsewhere
  OursIncomplete,  // the engine's mark on a broken image: make it again
  OursComplete,    // an earlier result: done
};

ExistingFile judgeExistingFile(const std::string& path);
