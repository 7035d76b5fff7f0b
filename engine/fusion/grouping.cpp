#include "engine/fusion/grouping.h"

#include <cmath>
#include <cstdio>

#include "engine/base/console.h"

bool similarExposure(double a, double b, float threshold) {
  if (a == 0 && b == 0) return true;
  const float fa = static_cast<float>(a);
  const float fb = static_cast<float>(b);
  const float larger = fa > fb ? fa : fb;
  const float smaller = fa > fb ? fb : fa;
  const float ratio = smaller == 0.0f ? INFINITY : larger / smaller;
  return ratio - 1.0f < threshold;
}

int nextByExposure(const ImageList& list, int i, const std::vector<bool>& visited) {
  const double reference = i >= 0 ? list[i].exposure : 0.0;
  int best = -1;
  double bestDistance = 0;
  for (int k = 0; k < list.count(); ++k) {
    if (k == i || list[k].group != 0 || visited[static_cast<size_t>(k)]) continue;
    const double distance = list[k].exposure - reference;
    if (distance < 0) continue;
    if (best < 0 || distance < bestDistance) {
      best = k;
      bestDistance = distance;
    }
  }
  return best;
}


// Walks from the darkest image to the brightest. A run starts at ref; every
// following image similar to ref joins the run's group, the first one that
// is not starts a new run. Every image is visited once, so the walk ends
// whatever the threshold.
int assignGroups(ImageList& list, float threshold, int verbosity) {
  std::vector<bool> visited(static_cast<size_t>(list.count()), false);
  int id = 1;
  bool runIsGroup = false;
  int cur = nextByExposure(list, -1, visited);
  int ref = cur;
  while (cur >= 0) {
    visited[static_cast<size_t>(cur)] = true;
    const int nxt = nextByExposure(list, cur, visited);
    if (nxt < 0) break;
    if (similarExposure(list[ref].exposure, list[nxt].exposure, threshold)) {
      if (verbosity != 0) consolePrintf("  Similar...assigning group ID %d\n", id);
      list[cur].group = id;
      list[nxt].group = id;
      runIsGroup = true;
    } else {
      ref = nxt;
      if (runIsGroup) ++id;
      runIsGroup = false;
    }
    cur = nxt;
  }
  return runIsGroup ? id : id - 1;
}
