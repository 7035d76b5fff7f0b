// The fusion driver: analysis of every image of the run, then the fusion
// iterations that write the result.
#pragma once

#include <string>

#include "engine/fusion/fusion_settings.h"
#include "engine/fusion/image_list.h"
#include "engine/imaging/pixel.h"

struct ResultIdentity;

// Analysis pass over one list: places every image on the canvas, builds its
// Laplacian pyramid and weight maps (level files in the temporary folder)
// and estimates its exposure. The tables are those of settings' gamma and
// curve.
void analyzeImages(const FusionSettings& settings, const ExposureTables& tables, ImageList& list,
                   int levels);

// Relative exposure of a level: mean of the linear table (ExposureTables::
// linear) over the covered pixels; colorspace 1 reads the luma channel.
double estimateExposure(const WorkPixel* level, int width, int height, const uint16_t* linear,
                        int colorspace);

// Grouping of images (the run's list, analysed), iteration 1 per group,
// iteration 2 (or the rename), the final JPEG conversion and removal of
// the temporary copies. resultCrop, when given, is the rectangle of the
// canvas that the result keeps; identity, when given, what the finished
// result takes over from its frames (metadata, orientation, profile).
void runIterations(const FusionSettings& settings, const ExposureTables& tables,
                   ImageList& images, const Region* resultCrop = nullptr,
                   const ResultIdentity* identity = nullptr);

// Deletes the "l", "e", "c" and "s" files of every entry, silently, on the
// deleting thread (waitForTempFileDeletions waits for it).
void deleteLevelFiles(const ImageList& list, int levels);
// Deletes the file of every entry of that kind ("Cannot remove %s" on failure).
void removeFilesOfKind(const ImageList& list, int kind);

// Automatic result name from the first and last entry and the settings.
std::string makeOutputName(const std::string& firstName, const std::string& lastName);
