// The engine command of one preview: the builder's command for the preview
// picture and, when it removes ghosts, the option that writes the ghost
// mask beside the picture.
#pragma once

#include <string>
#include <vector>

#include "frontend/config/engine_command.h"

struct PreviewCommand {
  EngineCommand command;
  std::string ghostMask;  // the mask file asked for; empty when none is
};

// As buildEngineCommandLine (config, files, small, verbose, picture, area,
// enginePath), with " --deghost-mask <mask>" before the input files when
// the command removes ghosts.
PreviewCommand buildPreviewCommand(OrvaneConfig& config, const std::vector<std::string>& files, bool small,
                                   bool verbose, const std::string& picture, const PreviewArea& area,
                                   const std::string& enginePath);
