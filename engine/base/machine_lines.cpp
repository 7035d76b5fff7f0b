#include "engine/base/machine_lines.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/base/console.h"

namespace {

// The last fraction printed, in thousandths; analysis threads report too.
std::mutex progressMutex;
int lastPermille = -1;

}  // namespace

void reportProgress(double fraction) {
  if (!machineLinesOn()) return;
  const int permille = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000.0 + 0.5);
  std::lock_guard<std::mutex> lock(progressMutex);
  if (permille <= lastPermille) return;
  lastPermille = permille;
  char text[32];
  std::snprintf(text, sizeof text, "@progress %d.%03d", permille / 1000, permille % 1000);
  consoleMachineLine(text);
}

void reportLevels(int levels) { consoleMachineLine("@levels " + std::to_string(levels)); }

void reportOutput(const std::string& path) {
  // The result's line must not wait for a human line that never ends.
  if (machineLinesOn()) consoleStartLine();
  reportProgress(1.0);
  consoleMachineLine("@output " + path);
}
