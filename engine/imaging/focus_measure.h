// How sharp a frame is around every pixel: the energy of the modified
// Laplacian summed over a square window (Nayar and Nakagawa's
// sum-modified Laplacian, squared). A sharp edge gathers far more energy
// than the same edge blurred, so the frame with the largest sum is the one
// in focus there. The energy is taken at full resolution and may be summed
// over blocks first, so that a decision made on a coarser grid still sees
// the finest detail.
#pragma once

#include <cstdint>
#include <functional>

// A grey value of a pixel that carries no data.
constexpr uint16_t kNoGrey = 0xFFFF;

// The size of a grid of blocks of 2^shift x 2^shift pixels (the size of
// pyramid level `shift`).
struct BlockGrid {
  int width, height;
};
BlockGrid blockGrid(int width, int height, int shift);

// Row y of a width x height grey image (0..16383, kNoGrey where
// uncovered), written into row (width values).
using GreyRow = std::function<void(int y, uint16_t* row)>;

// For every block of the grey image that greyRow gives (rows asked for in
// order, each once): energy[b] = the sum over its covered pixels of
// (|2 I - I(left) - I(right)| + |2 I - I(up) - I(down)|)^2, missing
// neighbours counting as the pixel itself; grey[b] = the mean of its
// covered pixels, kNoGrey when it has none. Integer sums (each term below
// 2^32), so the result does not depend on how the work is split. Holds
// three rows of the image, never all of it.
void blockEnergy(const GreyRow& greyRow, int width, int height, int shift, int64_t* energy,
                 uint16_t* grey);

// out[i] = the sum of plane over the (2 radius + 1)^2 window around i
// (clipped at the borders), rounded once to float. The sums must stay
// below 2^63.
void windowSums(const int64_t* plane, int width, int height, int radius, float* out);
