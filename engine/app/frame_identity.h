// The identity a run's result takes over from its frames: the source
// frame's metadata, the frames' common orientation and colour profile.
// Frames that do not match the rest (a turned copy, another profile) are
// read from a temporary copy made to match.
#pragma once

#include <string>
#include <vector>

#include "engine/io/result_metadata.h"

struct RunIdentity {
  ResultIdentity result;
  // Per input, the file the run reads: the input itself or its copy.
  std::vector<std::string> readNames;
};

// The frame whose metadata the result takes unless ghost removal picks a
// reference frame: the middle of the inputs sorted by name (the lower
// middle of an even count).
size_t sourceFrameIndex(const std::vector<std::string>& inputs);

// Reads every input's orientation and colour profile and the source
// frame's metadata; prints a warning line for each block left out and a
// line for each frame turned or converted. copyMetadata false
// (--no-metadata) keeps EXIF, XMP and IPTC out of the result; options are
// the run's engine options for the fusion record.
RunIdentity prepareRunIdentity(const std::vector<std::string>& inputs, bool copyMetadata,
                               const std::string& options);
