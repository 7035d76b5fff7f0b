// The process-wide parameter record of the engine: filled from the command
// line, finished by run preparation, validated once and then only read.
// It is the fusion settings (each module's settings composed) plus what
// only the command line and run preparation use; the layers below receive
// their parts as arguments and never see this record.
#pragma once

#include <string>
#include <vector>

#include "common/options/option_table.h"
#include "engine/fusion/fusion_settings.h"
#include "engine/io/result_metadata.h"

struct FusionParams : FusionSettings {
  int levelsOffset = engineDefault<int>(OptionId::LevelShift);
  bool printCurve = false;
  float bracketPlus = engineDefault<float>(OptionId::BracketUp);
  // Negative: darker. Subtracted from 0 so that no shift stays +0.
  float bracketMinus = 0.0f - engineDefault<float>(OptionId::BracketDown);
  int previewBoxWidth = 0;
  int previewBoxHeight = 0;
  std::string infoFile;              // empty: no --info request
  bool copyMetadata = engineDefault<bool>(OptionId::CopyMetadata);  // false: --no-metadata
  std::string optionText;            // the options as given, for the result's fusion record
  ResultIdentity identity;           // made by run preparation
  // A canvas far larger than every input (inputs placed far apart) is
  // refused unless asked for with --allow-large-canvas.
  bool allowLargeCanvas = false;
  // --progress=machine: progress and results also as machine lines
  // (machine_lines.h) for the program that runs the engine.
  bool machineProgress = false;

  std::vector<std::string> inputNames;  // in command-line order
  std::string programName = "orvane";   // argv[0] as typed
};

// The single parameter record of the running engine.
extern FusionParams gParams;
