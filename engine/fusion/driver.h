// The fusion driver: analysis of every image of the run, then the fusion
// iterations that write the result.
#pragma once

void analyzeImages();
void runIterations();
