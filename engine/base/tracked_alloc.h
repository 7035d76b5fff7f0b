// Allocations that can be traced (-dm) and that end the run when memory
// runs out.
#pragma once

#include <cstddef>

void* trackedAlloc(size_t size);
void* trackedCalloc(size_t size);
void trackedFree(void* pointer);
