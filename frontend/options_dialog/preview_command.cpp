/*
 * Builds one preview's engine command in three parts. First come the configured options, with no
 * input files. Next comes a deghost-mask option when the configuration removes ghosts. Last comes
 * each input file, quoted. Every add call takes both the display text and the matching argv items.
 */
#include "frontend/options_dialog/preview_command.h"

#include "frontend/options_dialog/ghost_mask.h"
#include "frontend/util/utilities.h"

PreviewCommand buildPreviewCommand(OrvaneConfig& config, const std::vector<std::string>& files, bool small,
                                   bool verbose, const std::string& picture, const PreviewArea& area,
                                   const std::string& enginePath) {
  PreviewCommand preview;
  // The options first, then the input files: the mask option goes between.
  EngineCommand& cmd = preview.command;
  // The file list is left empty here so that the mask option can go before the input files.
  cmd = buildEngineCommandLine(config, {}, small, verbose, picture, area, enginePath);
  if (removesGhosts(config)) {
    preview.ghostMask = ghostMaskFileName(picture);
    // The mask name is derived from the picture name. It is returned in ghostMask so the caller
    // can track and delete that file.
    cmd.add(" --deghost-mask " + quoteString(preview.ghostMask), {"--deghost-mask", preview.ghostMask});
  }
  for (const std::string& name : files) cmd.add(" " + quoteString(name), {name});
  return preview;
}
