// Run preparation: finishes the parameters after the option scan (input
// probing, canvas, preview scale, bracketing copies, result name, output
// depth, level count).
#pragma once

void prepareRun();
