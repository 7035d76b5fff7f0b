// Pyramid blending: the analysed images of one fusion are combined level
// by level under their weights, the combined pyramid is collapsed and the
// result is finished and written.
#pragma once

#include <string>

#include "engine/fusion/focus_weights.h"
#include "engine/fusion/fusion_settings.h"
#include "engine/fusion/ghost_fill.h"
#include "engine/fusion/ghost_weights.h"
#include "engine/fusion/image_list.h"
#include "engine/imaging/pixel.h"

// Rows of every image's Laplacian level held in memory at once.
constexpr int BLEND_BAND_ROWS = 25;

// Negative iteration weights count as 0: such a weight contributes nothing
// and its weight map is neither needed nor read. The analysis pass and
// combineLevel both decide through this function.
inline float effectiveWeight(float weight) { return weight > 0.0f ? weight : 0.0f; }

// Fuses the images of list (all analysed with the canvas settings.canvas
// and `levels` levels) and writes the result to outputPath, 8 or 16 bits
// per sample as settings.outputBits and settings.outputName ask. With
// applyLevels the final levels adjustment (settings.levelsSettings) is
// made. temporaryResult marks an image that is deleted before the run
// ends (a group image nobody keeps): it is stored uncompressed, like the
// level files. shownName, when not empty, is the name the "Writing" line
// shows instead of outputPath (the final name of a result that is written
// under a temporary one). crop, when given, is the rectangle of the canvas
// that is written (after the finishing steps, before levels). ghosts,
// when given, takes the weights of moving content down (ghost removal).
// focus, when given, gives every image's weights at every level instead of
// its weight maps (a focus stack; the mode is then a weighted average).
// Returns 0.
int fuseImages(const FusionSettings& settings, const ImageList& list, int levels, float contrastWeight, float exposureWeight,
               float saturationWeight, int combineMode, const std::string& outputPath,
               bool applyLevels, bool temporaryResult = false,
               const std::string& shownName = "", const Region* crop = nullptr,
               const GhostWeights* ghosts = nullptr, const FocusWeights* focus = nullptr);

// Fills dest (the size of pyramid level `level` of the canvas) with the
// combination of the images' Laplacian levels: mode 0 weighted average,
// 1 the pixel of the image with the largest weight (with the optional
// noise step), 2 weighted average. Level files are read in bands of
// BLEND_BAND_ROWS rows, weight maps one row at a time. The level sizes
// come from settings.canvas, the noise step from settings.noise; ghosts as
// for fuseImages, and so is focus; fill, when given (ready for this
// level), replaces the frames' moving content before the rows are combined.
void combineLevel(const FusionSettings& settings, const ImageList& list, int level,
                  float contrastWeight, float exposureWeight, float saturationWeight, int mode,
                  WorkPixel* dest, const GhostWeights* ghosts = nullptr,
                  const GhostFill* fill = nullptr, const FocusWeights* focus = nullptr);
