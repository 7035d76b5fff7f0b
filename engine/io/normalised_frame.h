// Copies of input frames made to match the rest of a set before fusing:
// turned upright and/or converted to the set's colour profile.
#pragma once

#include <string>

#include "engine/io/icc_profile.h"

// What a copy changes: the EXIF orientation to undo (1: none) and, when
// convert is set, the colour profile to convert from and to (an empty
// profile stands for sRGB).
struct FrameNormalisation {
  int orientation = 1;
  bool convert = false;
  IccProfile from;
  IccProfile to;
};

// Writes the TIFF or JPEG input as an uncompressed TIFF at copyPath in its
// own depth, changed as asked. A turned copy is placed at the canvas
// origin; an unturned one keeps the input's placement. Returns false when
// the colours could not be converted (the copy is then only turned).
bool writeNormalisedCopy(const std::string& input, const std::string& copyPath,
                         const FrameNormalisation& change);
