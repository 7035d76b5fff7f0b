// The canvas must fit in memory: a position tag far from the others makes
// a canvas of many gigabytes, which is refused before anything is
// allocated rather than failing after minutes of paging.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/imaging/pixel.h"

// Bytes of memory the run may use: the machine's physical memory, or less
// when an address-space or data-size limit is set.
uint64_t usableMemoryBytes();

// The input whose placement makes the canvas largest: the one without
// which the others span the smallest area (the only one, for one input;
// of equals, the one placed farthest from the origin).
size_t inputWideningCanvas(const std::vector<Region>& regions);

// Ends the run with a fatal line naming the canvas size and the input that
// caused it when one working-pixel canvas needs more than `available`
// bytes. regions are the inputs' placements, in the order of inputs.
// The most a canvas may exceed the largest input's area by, unless the
// user asks for more.
inline constexpr int kCanvasSpreadLimit = 16;

// Ends the run with a fatal line naming the canvas size and the input that
// caused it when the canvas is more than kCanvasSpreadLimit times the area
// of the largest input: placement tags that put an input far away would
// otherwise make a run of hours and gigabytes out of small files.
void checkCanvasSpread(const Region& canvas, const std::vector<Region>& regions,
                       const std::vector<std::string>& inputs);

void checkCanvasFits(const Region& canvas, const std::vector<Region>& regions,
                     const std::vector<std::string>& inputs, uint64_t available);
