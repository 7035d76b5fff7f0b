// Range checks of the parameters after run preparation; every value out of
// range is repaired with a message and never stops the run.
#pragma once

struct FusionParams;

// Divides each iteration's three weights by their sum when the sum is not
// exactly 1; a triple whose sum is 0 (or not a finite number) is reset to
// that iteration's defaults. Returns how many triples it changed (0..2).
int normalizeWeights();

// Sets every negative iteration weight of params to 0, printing
// "Invalid negative weight...resetting to 0" once for each iteration whose
// weights were changed; returns that number of iterations (0..2). Runs
// before the weights are normalised.
int clampNegativeWeights(FusionParams& params);

// Checks gParams in a fixed order, printing one line for each repaired
// value. Negative weights are set to 0 (with their own line) before the
// weights are normalised.
void validateParameters();

// Checks the bracketing shifts before run preparation makes the copies:
// a shift that is no finite number, or too small to tell from none (below
// 0.001 stops), is reset to 0 (no copy) with a line saying so.
void validateBracketing();

// Ghost removal settings (part of validateParameters): an unknown level
// becomes medium, a reference outside the inputs automatic; --deghost-ref
// and --deghost-mask without --deghost, and --deghost on a focus stack
// (final combination by maximum, or no exposure weight), are ignored with
// a line saying so.
void validateDeghost(FusionParams& params);
