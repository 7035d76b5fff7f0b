// The fusion driver: analysis of every image of the run, then the fusion
// iterations that write the result.
#pragma once

#include <string>

#include "engine/fusion/image_list.h"
#include "engine/imaging/pixel.h"

// Analyses every entry of the run's list (gImageList, gParams.levels).
void analyzeImages();
// Analysis pass over one list: places every image on the canvas, builds its
// Laplacian pyramid and weight maps (level files in the temporary folder)
// and estimates its exposure.
void analyzeImages(ImageList& list, int levels);

// Relative exposure of a level: mean of linearTable over the covered pixels.
double estimateExposure(const WorkPixel* level, int width, int height);

// Grouping, iteration 1 per group, iteration 2 (or the rename), the final
// JPEG conversion and removal of the temporary copies.
void runIterations();

// Deletes the "l", "e", "c" and "s" files of every entry, silently, on the
// deleting thread (waitForTempFileDeletions waits for it).
void deleteLevelFiles(const ImageList& list, int levels);
// Deletes the file of every entry of that kind ("Cannot remove %s" on failure).
void removeFilesOfKind(const ImageList& list, int kind);

// Automatic result name from the first and last entry and the settings.
std::string makeOutputName(const std::string& firstName, const std::string& lastName);
