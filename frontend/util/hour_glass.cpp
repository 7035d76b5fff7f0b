/*
 * Each call goes through setBusyCursor, so without a cursor hook nothing happens.
 */
#include "frontend/util/hour_glass.h"

#include "frontend/util/gui_services.h"

HourGlass::HourGlass() { setBusyCursor(true); }

HourGlass::~HourGlass() { restore(); }

void HourGlass::restore() { setBusyCursor(false); }
