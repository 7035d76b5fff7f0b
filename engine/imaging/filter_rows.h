// Whole rows of the pyramid filters' running sums: the vertical sums, the
// pixels as filter input, and the normalisation of output pixels. With
// AVX2 two pixels' sums go through each instruction; the integers and the
// float quotients are the same as filter_lanes.h computes one pixel at a
// time.
#pragma once

#include <cstddef>

#include "engine/imaging/filter_lanes.h"

// out[x] = coveredSums(in[x]).
void coveredRow(const WorkPixel* in, size_t count, FilterSums* out);

// out[x] = (a[x] + c[x]) + 8 b[x]: the (1, 8, 1) column of expand.
void sumOneEightOne(const FilterSums* a, const FilterSums* b, const FilterSums* c, size_t count,
                    FilterSums* out);

// out[x] = 5 (a[x] + b[x]): the (5, 5) column of expand.
void sumFiveFive(const FilterSums* a, const FilterSums* b, size_t count, FilterSums* out);

// The (1, 5, 8, 5, 1) column of reduce over five rows of horizontal sums,
// normalised: out[x] = normalisedPixel((r0 + r4) + 5 (r1 + r3) + 8 r2).
void reduceColumn(const FilterSums* const rows[5], size_t count, WorkPixel* out);
