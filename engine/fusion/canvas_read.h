// Reading an image of the run onto the canvas in working pixels, as both
// the alignment step and the analysis pass need it.
#pragma once

#include "engine/fusion/fusion_settings.h"
#include "engine/fusion/image_list.h"
#include "engine/imaging/pixel.h"

// Fills canvasPixels (canvas width x height) with the entry's image at its
// place on the canvas, shrunk in preview mode when the file is full size;
// pixels outside the image are uncovered (alpha 0). RGB, whatever the
// colour space of the run. Prints the "Read image" time with -dt. Returns
// the image's place on the canvas (canvas coordinates, within it).
Region readOntoCanvas(const FusionSettings& settings, const ImageEntry& entry,
                    WorkPixel* canvasPixels);
