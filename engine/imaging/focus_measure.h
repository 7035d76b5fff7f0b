// How sharp a frame is around every pixel: the energy of the modified
// Laplacian summed over a square window (Nayar and Nakagawa's
// sum-modified Laplacian, squared). A sharp edge gathers far more energy
// than the same edge blurred, so the frame with the largest sum is the one
// in focus there.
#pragma once

#include <cstdint>

// A grey value of a pixel that carries no data.
constexpr uint16_t kNoGrey = 0xFFFF;

// measure[i] for every pixel of a width x height grey image (0..16383,
// kNoGrey where uncovered): the sum over the (2 radius + 1)^2 window of
// (|2 I - I(left) - I(right)| + |2 I - I(up) - I(down)|)^2, -1 where the
// pixel itself is uncovered. Missing neighbours count as the pixel itself.
// Sums are exact integers (rounded once to float), so the result does not
// depend on the thread count.
void focusMeasure(const uint16_t* grey, int width, int height, int radius, float* measure);
