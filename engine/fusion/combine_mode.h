// Names of the pyramid combination modes, as the console shows them.
#pragma once

// "Average", "Maximum", "Hybrid", or "Unknown" for any other number.
const char* combineModeName(int mode);
