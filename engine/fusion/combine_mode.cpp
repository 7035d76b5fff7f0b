/*
 * Turns a pyramid combination mode number into the display name the console prints.
 */
#include "engine/fusion/combine_mode.h"

const char* combineModeName(int mode) {
  switch (mode) {
    case COMBINE_AVERAGE: return "Average";
    case COMBINE_MAXIMUM: return "Maximum";
    case COMBINE_HYBRID: return "Hybrid";
    default: return "Unknown";
  }
}
