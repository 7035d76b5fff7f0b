// Allocations that can be traced (-dm) and that end the run when memory
// runs out.
#pragma once

#include <cstddef>

void* trackedAlloc(size_t size);
// As trackedAlloc, but a block of 2 MB or more is given whole 2 MB pages
// to its end (its size rounded up), so that no tail of it is made of
// small pages, each a page fault of its own.
void* trackedAllocWholePages(size_t size);
void* trackedCalloc(size_t size);
void trackedFree(void* pointer);
// Gives the heap's free memory back to the system, for a run whose next
// step needs less than the one that has just ended: freed pages would
// otherwise still count towards the process' peak.
void returnFreedMemory();
