// Layout conversions between file pixels and working pixels, and the
// per-pixel fix-ups applied before writing. The layout pair is decided
// once per call; each case is one tight loop over all pixels.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/base/console.h"
#include "engine/base/elapsed.h"
#include "engine/base/fatal_error.h"
#include "engine/base/vector_kernel.h"
#include "engine/imaging/pixel_convert.h"

namespace {

// Pixels are converted in blocks: a block of source pixels is copied into
// a local array, converted into a second local array and copied to its
// place. The source and destination may be the same buffer, so blocks of
// widening conversions go from the last to the first and the narrowing
// one from the first to the last: a block is only ever written over
// source bytes that have already been read. The local arrays do not
// alias, which lets the compiler vectorise the per-pixel loops.
constexpr size_t kBlockPixels = 1024;

template <typename InSample, int InSamples, typename OutSample, int OutSamples, typename Kernel>
void convertInBlocks(const uint8_t* src, uint8_t* dst, size_t count, Kernel kernel) {
  constexpr size_t inBytes = sizeof(InSample) * InSamples;
  constexpr size_t outBytes = sizeof(OutSample) * OutSamples;
  alignas(64) InSample in[kBlockPixels * InSamples];
  alignas(64) OutSample out[kBlockPixels * OutSamples];
  const size_t blocks = (count + kBlockPixels - 1) / kBlockPixels;
  auto convertBlock = [&](size_t block) {
    const size_t first = block * kBlockPixels;
    const size_t n = std::min(kBlockPixels, count - first);
    std::memcpy(in, src + first * inBytes, n * inBytes);
    // A constant count for whole blocks lets the loops be vectorised
    // without a remainder loop.
    if (n == kBlockPixels) kernel(in, out, kBlockPixels);
    else kernel(in, out, n);
    std::memcpy(dst + first * outBytes, out, n * outBytes);
  };
  if constexpr (outBytes > inBytes) {
    for (size_t block = blocks; block-- > 0;) convertBlock(block);
  } else {
    for (size_t block = 0; block < blocks; ++block) convertBlock(block);
  }
}

// Division by the factor: a shift for the usual powers of two, otherwise
// a true division. nonNegative(v) is v / f for v >= 0 and some value <= 0
// for v < 0, for results that are clamped at 0 afterwards anyway.
struct ShiftDivider {
  int shift;
  int operator()(int v) const { return v >> shift; }
  int nonNegative(int v) const { return std::max(v, 0) >> shift; }
};
struct PlainDivider {
  int factor;
  int operator()(int v) const { return v / factor; }
  int nonNegative(int v) const { return v / factor; }
};

template <typename Body>
void withDivider(int factor, Body body) {
  if (factor > 0 && (factor & (factor - 1)) == 0) body(ShiftDivider{std::countr_zero(
                                                        static_cast<unsigned>(factor))});
  else body(PlainDivider{factor});
}

// Multiplication wraps around in 16 bits (conversion to int16 is modular).
inline int16_t wrap16(int v) { return static_cast<int16_t>(v); }

// Grey (1 sample), RGB (3) or RGBA (4) samples to working pixels: the
// colour through value(sample), alpha through alpha(sample) for RGBA and
// opaque otherwise.
template <typename In, int Samples, typename Value, typename Alpha>
void toWork(const uint8_t* src, uint8_t* dst, size_t count, Value value, Alpha alpha) {
  convertInBlocks<In, Samples, int16_t, 4>(src, dst, count, [=](const In* in, int16_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const In* s = in + Samples * i;
      int16_t* d = out + 4 * i;
      if constexpr (Samples == 1) {
        d[0] = d[1] = d[2] = wrap16(value(s[0]));
        d[3] = ALPHA_OPAQUE;
      } else {
        d[0] = wrap16(value(s[0]));
        d[1] = wrap16(value(s[1]));
        d[2] = wrap16(value(s[2]));
        if constexpr (Samples == 4) d[3] = alpha(s[3]);
        else d[3] = ALPHA_OPAQUE;
      }
    }
  });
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
    consolePrintf("Unsupported bit depth conversion request: in=%d, out=%d\n", inBytes, outBytes);
    fatalError("Unsupported image type\n");
  }
  const int f = (mode == 0) ? 1 : factor;
  if (f == 0 && (mode == 2 || outBytes == 4)) fatalError("Pixel conversion with a factor of 0");
  const auto* src = static_cast<const uint8_t*>(srcPixels);
  auto* dst = static_cast<uint8_t*>(dstPixels);
  const size_t count =
      static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  auto multiply = [f](int v) { return v * f; };
  auto opaque = [](int) { return int16_t{ALPHA_OPAQUE}; };
  auto covered = [](int a) { return a != 0 ? int16_t{ALPHA_OPAQUE} : int16_t{0}; };
  auto copied = [](int a) { return static_cast<int16_t>(a); };

  switch (inBytes * 16 + outBytes) {
    case 3 * 16 + 8:
      toWork<uint8_t, 3>(src, dst, count, multiply, opaque);
      break;
    case 1 * 16 + 8:
      toWork<uint8_t, 1>(src, dst, count, multiply, opaque);
      break;
    case 4 * 16 + 8:
      toWork<uint8_t, 4>(src, dst, count, multiply, covered);
      break;
    case 6 * 16 + 8:
      withDivider(f, [&](auto divide) { toWork<uint16_t, 3>(src, dst, count, divide, opaque); });
      break;
    case 2 * 16 + 8:
      withDivider(f, [&](auto divide) { toWork<uint16_t, 1>(src, dst, count, divide, opaque); });
      break;
    case 8 * 16 + 8:
      if (mode == 2)  // 16-bit RGBA input: samples read unsigned
        withDivider(f, [&](auto divide) { toWork<uint16_t, 4>(src, dst, count, divide, copied); });
      else  // working pixels: values read signed
        toWork<int16_t, 4>(src, dst, count, multiply, copied);
      break;
    case 8 * 16 + 4:
      // Signed values divided with truncation toward zero, then clamped.
      withDivider(f, [&](auto divide) {
        convertInBlocks<int16_t, 4, uint8_t, 4>(src, dst, count, [divide](const int16_t* in, uint8_t* out, size_t n) {
          auto to8 = [divide](int v) { return static_cast<uint8_t>(std::clamp(divide.nonNegative(v), 0, 255)); };
          for (size_t i = 0; i < 4 * n; i += 4) {
            out[i] = to8(in[i]);
            out[i + 1] = to8(in[i + 1]);
            out[i + 2] = to8(in[i + 2]);
            out[i + 3] = in[i + 3] != 0 ? 255 : 0;
          }
        });
      });
      break;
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

VECTOR_KERNEL void offsetSigned(const WorkPixel* src, int width, int height, WorkPixel* dst, int direction) {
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
