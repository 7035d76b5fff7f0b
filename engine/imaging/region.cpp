// Placement of an image on the output canvas.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/base/console.h"
#include "engine/imaging/region.h"

// Copies every field by plain assignment, so dst equals src afterwards.
void regionCopy(Region& dst, const Region& src) { dst = src; }

// Rounds half away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
void regionScale(Region& region, float factor) {
  // Each field is scaled as a float and then rounded, so with factor 0.5 a width of 101 gives 50.5
  // and then 51, and x = -3 gives -2.
  auto scale = [factor](int32_t value) {
    return static_cast<int32_t>(std::lround(static_cast<float>(value) * factor));
  };
  region.x = scale(region.x);
  region.y = scale(region.y);
  region.width = scale(region.width);
  region.height = scale(region.height);
}

// Areas are multiplied in 64 bits so large sides cannot overflow. Only the areas and the origins
// are compared, so 4 x 9 and 6 x 6 at the same origin give 0.
int regionCompare(const Region& image, const Region& canvas) {
  int64_t imageArea = int64_t{image.width} * image.height;
  int64_t canvasArea = int64_t{canvas.width} * canvas.height;
  if (canvasArea < imageArea) return 1;
  if (canvasArea > imageArea) return -1;
  return (image.x == canvas.x && image.y == canvas.y) ? 0 : 2;
}

void regionPrint(const Region& region, const char* label) {
  consolePrintf("%s : Region: wxh=%dx%d+%d+%d\n", label, region.width, region.height, region.x,
              region.y);
}
