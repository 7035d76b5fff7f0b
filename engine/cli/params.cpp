/*
 * Holds the global parameter set gParams, which main reads, for example printCurve.
 */
#include "engine/cli/params.h"

FusionParams gParams;
