// Layout conversions between file pixels and working pixels, and the
// per-pixel fix-ups applied before writing. The layout pair is decided
// once per call; each case is one tight loop over all pixels.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/image/image_utils.h"

namespace {

// Samples are read and written through memcpy: the buffers are plain
// bytes, may be the same array, and 16-bit samples need not be aligned
// relative to the pixel start (layout 6).
inline uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void storeWork(uint8_t* p, int r, int g, int b, int a) {
  // Conversion to int16 wraps around modulo 2^16.
  const int16_t v[4] = {static_cast<int16_t>(r), static_cast<int16_t>(g),
                        static_cast<int16_t>(b), static_cast<int16_t>(a)};
  std::memcpy(p, v, sizeof v);
}

inline void loadWork(const uint8_t* p, int16_t v[4]) { std::memcpy(v, p, 4 * sizeof(int16_t)); }

// Widening conversions run from the last pixel to the first so that an
// in-place conversion never overwrites a source pixel not yet read.
template <int InBytes, typename Fn>
void widenToWork(const uint8_t* src, uint8_t* dst, size_t count, Fn convert) {
  for (size_t i = count; i-- > 0;) convert(src + i * InBytes, dst + i * 8);
}

bool isSupported(int inBytes, int outBytes, int mode) {
  if (outBytes == 8) {
    switch (inBytes) {
      case 1:
      case 3:
      case 4:
        return mode != 2;
      case 2:
      case 6:
        return mode == 2;
      case 8:
        return true;
      default:
        return false;
    }
  }
  return outBytes == 4 && inBytes == 8 && mode != 1;
}

}  // namespace

void convertPixels(const void* srcPixels, int inBytes, int width, int height, void* dstPixels,
                   int outBytes, int factor, int mode) {
  long start = clockTicks();
  if (!isSupported(inBytes, outBytes, mode)) {
    std::printf("Unsupported bit depth conversion request: in=%d, out=%d\n", inBytes, outBytes);
    fatalError("Unsupported image type\n");
  }
  const int f = (mode == 0) ? 1 : factor;
  if (f == 0 && (mode == 2 || outBytes == 4)) fatalError("Pixel conversion with a factor of 0");
  const auto* src = static_cast<const uint8_t*>(srcPixels);
  auto* dst = static_cast<uint8_t*>(dstPixels);
  const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));

  switch (inBytes * 16 + outBytes) {
    case 3 * 16 + 8:
      widenToWork<3>(src, dst, count, [f](const uint8_t* s, uint8_t* d) {
        storeWork(d, s[0] * f, s[1] * f, s[2] * f, ALPHA_OPAQUE);
      });
      break;
    case 1 * 16 + 8:
      widenToWork<1>(src, dst, count, [f](const uint8_t* s, uint8_t* d) {
        int v = s[0] * f;
        storeWork(d, v, v, v, ALPHA_OPAQUE);
      });
      break;
    case 4 * 16 + 8:
      widenToWork<4>(src, dst, count, [f](const uint8_t* s, uint8_t* d) {
        storeWork(d, s[0] * f, s[1] * f, s[2] * f, s[3] != 0 ? ALPHA_OPAQUE : 0);
      });
      break;
    case 6 * 16 + 8:
      widenToWork<6>(src, dst, count, [f](const uint8_t* s, uint8_t* d) {
        storeWork(d, load16(s) / f, load16(s + 2) / f, load16(s + 4) / f, ALPHA_OPAQUE);
      });
      break;
    case 2 * 16 + 8:
      widenToWork<2>(src, dst, count, [f](const uint8_t* s, uint8_t* d) {
        int v = load16(s) / f;
        storeWork(d, v, v, v, ALPHA_OPAQUE);
      });
      break;
    case 8 * 16 + 8:
      if (mode == 2) {
        widenToWork<8>(src, dst, count, [f](const uint8_t* s, uint8_t* d) {
          storeWork(d, load16(s) / f, load16(s + 2) / f, load16(s + 4) / f, load16(s + 6));
        });
      } else {
        widenToWork<8>(src, dst, count, [f](const uint8_t* s, uint8_t* d) {
          int16_t v[4];
          loadWork(s, v);
          storeWork(d, v[0] * f, v[1] * f, v[2] * f, v[3]);
        });
      }
      break;
    case 8 * 16 + 4: {
      // Narrowing runs first to last: pixel i is written over bytes of
      // pixels up to i, which have all been read.
      auto to8 = [f](int v) { return static_cast<uint8_t>(std::clamp(v / f, 0, 255)); };
      for (size_t i = 0; i < count; ++i) {
        int16_t v[4];
        loadWork(src + i * 8, v);
        uint8_t* d = dst + i * 4;
        d[0] = to8(v[0]);
        d[1] = to8(v[1]);
        d[2] = to8(v[2]);
        d[3] = v[3] != 0 ? 255 : 0;
      }
      break;
    }
  }
  printElapsed("change bit depth", start, clockTicks());
}

void clampWorkImage(WorkPixel* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    WorkPixel& p = pixels[i];
    p.r = static_cast<int16_t>(std::clamp<int>(p.r, 0, WORK_MAX));
    p.g = static_cast<int16_t>(std::clamp<int>(p.g, 0, WORK_MAX));
    p.b = static_cast<int16_t>(std::clamp<int>(p.b, 0, WORK_MAX));
  }
}

void markAlphaFull(const WorkPixel* src, WorkPixel* dst, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (src[i].a != 0) dst[i].a = static_cast<int16_t>(0xFFFF);
}

void offsetSigned(const WorkPixel* src, int width, int height, WorkPixel* dst, int direction) {
  const int delta = direction == 1 ? SIGNED_OFFSET : -SIGNED_OFFSET;
  const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  for (size_t i = 0; i < count; ++i) {
    // 16-bit wrap-around: every int16 value survives +8192 then -8192.
    dst[i].r = static_cast<int16_t>(src[i].r + delta);
    dst[i].g = static_cast<int16_t>(src[i].g + delta);
    dst[i].b = static_cast<int16_t>(src[i].b + delta);
    dst[i].a = src[i].a;
  }
}
