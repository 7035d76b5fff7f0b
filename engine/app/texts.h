// The engine's fixed texts: banner, usage, version and the parameter echo.
#pragma once

void printBanner();
// The usage text with the current parameter values as the defaults.
void printUsage();
void printVersion();
// The parameter echo; imageCount is the number of entries of the image
// list, bracketing copies included.
void printParameters(int imageCount);
