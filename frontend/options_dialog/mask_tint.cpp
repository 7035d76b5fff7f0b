/*
 * Blends a tint colour into picture pixels in proportion to the mask value times the opacity, in
 * integer arithmetic; pixels whose mask is 0 are skipped.
 */
#include "frontend/options_dialog/mask_tint.h"

#include <algorithm>

bool tintMasked(RgbPixels picture, const GreyImage& mask, const TintColour& tint) {
  if (picture.width != mask.width || picture.height != mask.height) return false;
  const int opacity = std::clamp(tint.opacityPercent, 0, 100);
  const int colour[3] = {tint.red, tint.green, tint.blue};
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* row = picture.pixels + static_cast<size_t>(y) * picture.stride;
    for (int x = 0; x < picture.width; ++x) {
      const int m = mask.at(x, y);
      if (m == 0) continue;
      // Share of the tint in 1/25500ths: mask (0..255) times opacity (0..100).
      const int share = m * opacity;
      for (int c = 0; c < 3; ++c) {
        uint8_t& v = row[3 * x + c];
        // Adding 12750, half of 25500, rounds to nearest. Example: a value of 100 with a red tint
        // of 255 and share 12750 gives (1275000 + 3251250 + 12750) / 25500 = 178.
        v = static_cast<uint8_t>((v * (25500 - share) + colour[c] * share + 12750) / 25500);
      }
    }
  }
  return true;
}
