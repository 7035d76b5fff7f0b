// The exposure weight curve and its lookup tables.
#pragma once

void buildExposureTables();
void printWeightCurve();
