// EXIF orientations: how a stored image is turned or mirrored to be seen
// upright, and turning pixels that way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// True for the orientations 5 to 8, which swap width and height.
bool orientationSwapsSides(int orientation);

// The pixels of a width x height image of pixelBytes per pixel as they are
// seen upright under the EXIF orientation (1..8): rows of the result are
// height wide when orientationSwapsSides. Orientation 1 or an unknown
// value copies the image.
std::vector<uint8_t> turnUpright(const uint8_t* pixels, int width, int height, int pixelBytes,
                                 int orientation);
