// Steps of a run whose implementation has not landed yet. Each owner
// removes its stub here when the real routine is added.
#include "engine/fusion/driver.h"
#include "engine/fusion/weight_curve.h"
#include "engine/image/image_utils.h"

void runIterations() { fatalError("Fusion is not available in this build"); }
