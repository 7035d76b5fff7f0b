#include "frontend/util/hour_glass.h"

#include "frontend/util/gui_services.h"

cHourGlass::cHourGlass() { setBusyCursor(true); }

cHourGlass::~cHourGlass() { restore(); }

void cHourGlass::restore() { setBusyCursor(false); }
