// An engine command: the text shown to the user and written to logs, and
// the argument vector it stands for, which is what a run starts. Keeping
// both means a run never re-parses quotes, so a file name containing a
// double quote still reaches the engine intact.
#pragma once

#include <string>
#include <vector>

class OrvaneConfig;

struct EngineCommand {
  std::string text;               // exactly as built, runs of spaces included
  std::vector<std::string> argv;  // argv[0] is the program when the command is complete

  // Appends a piece: its text (beginning with its own space) and its arguments.
  void add(const std::string& pieceText, const std::vector<std::string>& pieceArgs = {});
  void add(const EngineCommand& piece);
};

// Size of the options dialog's preview area in whole pixels.
struct PreviewArea {
  int width = 0;
  int height = 0;
};

// The complete engine command for one batch (preview false) or one preview
// (preview true, limited to previewArea): quoted engine path, the options
// of config.getCommandLine(preview), " -v" when verbose, the output name
// (always for a preview; for a batch only when imageName has more than one
// character) and the quoted input files. Sets config.imageName = imageName.
// enginePath defaults to getOrvaneLocation() (program_paths.h).
EngineCommand buildEngineCommandLine(OrvaneConfig& config, const std::vector<std::string>& files,
                                     bool preview, bool verbose, const std::string& imageName,
                                     const PreviewArea& previewArea = {},
                                     const std::string& enginePath = "");
