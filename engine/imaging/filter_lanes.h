// The four running sums of the normalised pyramid filters (three weighted
// component sums and the weight sum) as one small vector: SSE2 registers
// where available, plain integers elsewhere. Both forms compute exactly
// the same integers.
//
// The final division uses single-precision floats: for integers |n| < 2^24
// and 1 <= d, float(n) and float(d) are exact and the correctly rounded
// quotient lies within |n/d| * 2^-24 < 1/d of n/d, while a quotient that
// is not a whole number lies at least 1/d away from any whole number. So
// truncating the float quotient gives exactly the integer quotient n / d
// (truncated toward zero). The filter sums stay below 400 * 32768 < 2^24.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/imaging/pixel.h"

#if defined(__SSE2__)
#include <emmintrin.h>

// Lanes r, g, b and w (weight), as 32-bit integers.
struct FilterSums {
  __m128i v;
};

inline FilterSums operator+(FilterSums a, FilterSums b) { return {_mm_add_epi32(a.v, b.v)}; }
inline FilterSums times5(FilterSums a) { return {_mm_add_epi32(_mm_slli_epi32(a.v, 2), a.v)}; }
inline FilterSums times8(FilterSums a) { return {_mm_slli_epi32(a.v, 3)}; }
inline FilterSums noSums() { return {_mm_setzero_si128()}; }
inline FilterSums filterSums(int32_t r, int32_t g, int32_t b, int32_t w) {
  return {_mm_setr_epi32(r, g, b, w)};
}

// The pixel as filter input: its components and weight 1 when alpha != 0,
// all zero otherwise.
inline FilterSums coveredSums(const WorkPixel& p) {
  const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p));
  const __m128i empty = _mm_shufflelo_epi16(_mm_cmpeq_epi16(x, _mm_setzero_si128()), 0xFF);
  const __m128i withWeight = _mm_or_si128(_mm_and_si128(x, _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0)),
                                          _mm_setr_epi16(0, 0, 0, 1, 0, 0, 0, 0));
  const __m128i masked = _mm_andnot_si128(empty, withWeight);
  return {_mm_srai_epi32(_mm_unpacklo_epi16(masked, masked), 16)};
}

// sums / weight per component, alpha opaque; an empty pixel for weight 0.
inline WorkPixel normalisedPixel(FilterSums s) {
  const __m128 f = _mm_cvtepi32_ps(s.v);
  const __m128 weight = _mm_max_ps(_mm_shuffle_ps(f, f, 0xFF), _mm_set1_ps(1.0f));
  // The weight lane becomes weight / weight = 1, or 0 for an empty window.
  const __m128i q = _mm_cvttps_epi32(_mm_div_ps(f, weight));
  const __m128i packed = _mm_mullo_epi16(_mm_packs_epi32(q, q),
                                         _mm_setr_epi16(1, 1, 1, ALPHA_OPAQUE, 1, 1, 1, ALPHA_OPAQUE));
  WorkPixel out;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&out), packed);
  return out;
}

#else

struct FilterSums {
  int32_t r, g, b, w;
};

inline FilterSums operator+(FilterSums a, FilterSums b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b, a.w + b.w};
}
inline FilterSums times5(FilterSums a) { return {5 * a.r, 5 * a.g, 5 * a.b, 5 * a.w}; }
inline FilterSums times8(FilterSums a) { return {8 * a.r, 8 * a.g, 8 * a.b, 8 * a.w}; }
inline FilterSums noSums() { return {0, 0, 0, 0}; }
inline FilterSums filterSums(int32_t r, int32_t g, int32_t b, int32_t w) { return {r, g, b, w}; }

inline FilterSums coveredSums(const WorkPixel& p) {
  if (p.a == 0) return noSums();
  return {p.r, p.g, p.b, 1};
}

inline WorkPixel normalisedPixel(FilterSums s) {
  const float weight = static_cast<float>(std::max(s.w, 1));
  auto quotient = [weight](int32_t n) {
    return static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(n) / weight));
  };
  return {quotient(s.r), quotient(s.g), quotient(s.b),
          static_cast<int16_t>(s.w != 0 ? ALPHA_OPAQUE : 0)};
}

#endif

// n / d truncated toward zero through the float quotient, as
// normalisedPixel computes it, for |n| < 2^24 and d >= 1.
inline int32_t floatQuotient(int32_t n, int32_t d) {
  return static_cast<int32_t>(static_cast<float>(n) / static_cast<float>(d));
}
