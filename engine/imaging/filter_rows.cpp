/*
 * Sends each row operation of the pyramid filters either to an AVX2 kernel or to a portable loop.
 * The processor is checked for AVX2 once. Each AVX2 kernel puts the FilterSums of two pixels in
 * one 256-bit register, with lanes r, g, b, w for each pixel. It then hands the leftover odd pixel
 * to the portable loop, so any count works, zero included. The portable loops use the FilterSums
 * operations of filter_lanes.h.
 */
#include "engine/imaging/filter_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>
// Defined on every x86-64 build. The kernels carry a per-function avx2 target, so the file
// compiles without global AVX2 flags, and haveAvx2 decides at run time whether they are used.
#define FILTER_ROWS_AVX2 1
#endif

namespace {

void coveredRowPlain(const WorkPixel* in, size_t count, FilterSums* out) {
  for (size_t x = 0; x < count; ++x) out[x] = coveredSums(in[x]);
}

void sumOneEightOnePlain(const FilterSums* a, const FilterSums* b, const FilterSums* c,
                         size_t count, FilterSums* out) {
  // With the weight lanes of three covered rows at 1 each, out.w = 1 + 1 + 8 = 10, the total
  // weight of the (1, 8, 1) column.
  for (size_t x = 0; x < count; ++x) out[x] = (a[x] + c[x]) + times8(b[x]);
}

void sumFiveFivePlain(const FilterSums* a, const FilterSums* b, size_t count, FilterSums* out) {
  for (size_t x = 0; x < count; ++x) out[x] = times5(a[x] + b[x]);
}

// Takes pointers to five rows already summed horizontally and produces finished pixels for the
// next level down.
void reduceColumnPlain(const FilterSums* const r[5], size_t count, WorkPixel* out) {
  for (size_t x = 0; x < count; ++x)
    out[x] = normalisedPixel((r[0][x] + r[4][x]) + times5(r[1][x] + r[3][x]) + times8(r[2][x]));
}

#if FILTER_ROWS_AVX2

// Two pixels' sums (lanes r, g, b, w of each) in one register.
#define AVX2_FN __attribute__((target("avx2")))

AVX2_FN inline __m256i load2(const FilterSums* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
AVX2_FN inline void store2(FilterSums* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
AVX2_FN inline __m256i times5(__m256i v) { return _mm256_add_epi32(_mm256_slli_epi32(v, 2), v); }
AVX2_FN inline __m256i times8(__m256i v) { return _mm256_slli_epi32(v, 3); }

// normalisedPixel of both halves; the two pixels land in the low 16 bytes.
AVX2_FN inline __m128i normalised2(__m256i sums) {
  const __m256 f = _mm256_cvtepi32_ps(sums);
  // Shuffle 0xFF copies lane 3 (w) across its own 128-bit half, so each pixel is divided by its
  // own weight. The max with 1 keeps an empty window from dividing by zero.
  const __m256 weight = _mm256_max_ps(_mm256_shuffle_ps(f, f, 0xFF), _mm256_set1_ps(1.0f));
  const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(f, weight));
  // Saturating packs keep the quotients as int16. Multiplying lane 3 turns a weight quotient of 1
  // into ALPHA_OPAQUE and leaves 0 as 0 for an empty window.
  const __m256i packed = _mm256_mullo_epi16(
      _mm256_packs_epi32(q, q),
      _mm256_setr_epi16(1, 1, 1, ALPHA_OPAQUE, 1, 1, 1, ALPHA_OPAQUE, 1, 1, 1, ALPHA_OPAQUE, 1, 1,
                        1, ALPHA_OPAQUE));
  // Each 128-bit half holds its pixel twice: take the low 8 bytes of each.
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}

AVX2_FN void coveredRowAvx2(const WorkPixel* in, size_t count, FilterSums* out) {
  size_t x = 0;
  // Keeps the r, g, b lanes and clears alpha, whose place weightOne fills with weight 1.
  const __m256i keepColour = _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0);
  const __m256i weightOne = _mm256_setr_epi32(0, 0, 0, 1, 0, 0, 0, 1);
  for (; x + 2 <= count; x += 2) {
    // Two pixels widened to 32-bit lanes r, g, b, a.
    const __m256i v =
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
    // All ones in every lane of a pixel whose alpha is 0.
    const __m256i empty = _mm256_shuffle_epi32(_mm256_cmpeq_epi32(v, _mm256_setzero_si256()), 0xFF);
    const __m256i withWeight = _mm256_or_si256(_mm256_and_si256(v, keepColour), weightOne);
    // andnot zeroes all four lanes of a pixel with alpha 0, so it adds nothing to any sum, exactly
    // as coveredSums does.
    store2(out + x, _mm256_andnot_si256(empty, withWeight));
  }
  // The loop stops while x + 2 <= count, so the subtraction never underflows. For count 5 it
  // covers pixels 0–3 and leaves pixel 4 here.
  coveredRowPlain(in + x, count - x, out + x);
}

AVX2_FN void sumOneEightOneAvx2(const FilterSums* a, const FilterSums* b, const FilterSums* c,
                                size_t count, FilterSums* out) {
  size_t x = 0;
  for (; x + 2 <= count; x += 2)
    store2(out + x, _mm256_add_epi32(_mm256_add_epi32(load2(a + x), load2(c + x)),
                                     times8(load2(b + x))));
  sumOneEightOnePlain(a + x, b + x, c + x, count - x, out + x);
}

AVX2_FN void sumFiveFiveAvx2(const FilterSums* a, const FilterSums* b, size_t count,
                             FilterSums* out) {
  size_t x = 0;
  for (; x + 2 <= count; x += 2)
    store2(out + x, times5(_mm256_add_epi32(load2(a + x), load2(b + x))));
  sumFiveFivePlain(a + x, b + x, count - x, out + x);
}

AVX2_FN void reduceColumnAvx2(const FilterSums* const r[5], size_t count, WorkPixel* out) {
  size_t x = 0;
  for (; x + 2 <= count; x += 2) {
    // Groups the additions as the portable loop does: (r0 + r4) + 5 (r1 + r3) + 8 r2.
    const __m256i sums = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_add_epi32(load2(r[0] + x), load2(r[4] + x)),
                         times5(_mm256_add_epi32(load2(r[1] + x), load2(r[3] + x)))),
        times8(load2(r[2] + x)));
    // Writes 16 bytes, the two 8-byte WorkPixels that normalised2 placed in the low half.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), normalised2(sums));
  }
  // Moves all five row pointers past the columns already done, so the portable loop finishes the
  // same column range.
  const FilterSums* rest[5] = {r[0] + x, r[1] + x, r[2] + x, r[3] + x, r[4] + x};
  reduceColumnPlain(rest, count - x, out + x);
}

bool haveAvx2() {
  // A function-local static is initialised once and in a thread-safe way, so the CPU query runs a
  // single time.
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

#endif

}  // namespace

void coveredRow(const WorkPixel* in, size_t count, FilterSums* out) {
#if FILTER_ROWS_AVX2
  if (haveAvx2()) return coveredRowAvx2(in, count, out);
#endif
  coveredRowPlain(in, count, out);
}

void sumOneEightOne(const FilterSums* a, const FilterSums* b, const FilterSums* c, size_t count,
                    FilterSums* out) {
#if FILTER_ROWS_AVX2
  if (haveAvx2()) return sumOneEightOneAvx2(a, b, c, count, out);
#endif
  sumOneEightOnePlain(a, b, c, count, out);
}

void sumFiveFive(const FilterSums* a, const FilterSums* b, size_t count, FilterSums* out) {
#if FILTER_ROWS_AVX2
  if (haveAvx2()) return sumFiveFiveAvx2(a, b, count, out);
#endif
  sumFiveFivePlain(a, b, count, out);
}

void reduceColumn(const FilterSums* const rows[5], size_t count, WorkPixel* out) {
#if FILTER_ROWS_AVX2
  if (haveAvx2()) return reduceColumnAvx2(rows, count, out);
#endif
  reduceColumnPlain(rows, count, out);
}
