// The one-line progress display of a folder batch job on a terminal:
// a bar, batches done of all, time elapsed and an estimate of the rest.
#pragma once

#include <cstddef>
#include <string>

// "m:ss", or "h:mm:ss" from one hour on.
std::string formatDuration(long long milliseconds);

// Time still needed, from the mean time per finished batch so far; -1
// while nothing has finished (no estimate yet).
long long remainingEstimateMs(size_t done, size_t total, long long elapsedMs);

// The line, at most width characters:
// "[#####.....]  3/10 batches  1 running  elapsed 0:42  left ~1:38".
std::string progressLine(size_t done, size_t total, size_t running, long long elapsedMs, size_t width);
