/*
 * Defines the single parameter record that the engine's code reads and fills.
 */
#include "engine/app/params.h"

FusionParams gParams;
