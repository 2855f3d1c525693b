/*
 * Runs the two resize passes with SSE2 where the compiler targets it and forwards to the plain
 * forms elsewhere, so callers use the same names either way. The SSE2 forms take the taps two at a
 * time, which relies on an even count. They add the same rounding half and shift by the same bits
 * as the plain forms, with saturating packs in place of the clamp.
 */
#include <algorithm>
#include <cstring>

#include "core/resample_passes.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace kivrana {
namespace {

// Taps go in pairs: _mm_madd_epi16 multiplies interleaved (first, second)
// samples by a (weight, weight) pair and adds each pair into 32 bits.
__m128i weight_pair(const int16_t* weights) {
  int32_t pair;
  std::memcpy(&pair, weights, sizeof pair);
  return _mm_set1_epi32(pair);
}

// Goes through memcpy because p may have any alignment.
__m128i load4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return _mm_cvtsi32_si128(v);
}

// Two neighbouring RGB pixels as 16-bit (first, second) pairs per channel.
__m128i pair_of(const uint8_t* pixel, __m128i zero) {
  // Gives r0 r1 g0 g1 b0 b1 and one unused pair. The second load takes bytes 3 to 6, one byte past
  // the two pixels, which is why the input row must be readable beyond its last tap.
  return _mm_unpacklo_epi8(_mm_unpacklo_epi8(load4(pixel), load4(pixel + 3)), zero);
}

}  // namespace

void filter_across_vector(const uint8_t* in, const TapTable& columns, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(1 << (WEIGHT_BITS - 1));
  const int outputs = static_cast<int>(columns.start.size());
  for (int i = 0; i < outputs; ++i, out += 3) {
    const uint8_t* pixel = in + static_cast<std::size_t>(columns.start[i]) * 3;
    const int16_t* weights = columns.weights_of(i);
    // Lanes r, g, b and one unused; two sums, so one pair need not wait for the last.
    __m128i sum = half, other = zero;
    int k = 0;
    for (; k + 4 <= columns.count; k += 4, pixel += 12) {
      sum = _mm_add_epi32(sum, _mm_madd_epi16(pair_of(pixel, zero), weight_pair(weights + k)));
      other = _mm_add_epi32(other, _mm_madd_epi16(pair_of(pixel + 6, zero), weight_pair(weights + k + 2)));
    }
    // The count is even, so at most one pair is left: of 6 taps the loop takes 4 and this line the
    // other 2.
    if (k < columns.count) sum = _mm_add_epi32(sum, _mm_madd_epi16(pair_of(pixel, zero), weight_pair(weights + k)));
    sum = _mm_add_epi32(sum, other);
    // Both packs saturate, so a sum that shifts to -3 ends as 0 and one that shifts to 260 ends as
    // 255.
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sum, WEIGHT_BITS), zero);
    const int32_t rgb = _mm_cvtsi128_si32(_mm_packus_epi16(words, zero));
    // Only 3 of the 4 bytes are written; the fourth belongs to the next pixel or lies past the
    // row.
    std::memcpy(out, &rgb, 3);
  }
}

void filter_down_vector(const uint8_t* const* rows, const int16_t* weights, int count, std::size_t bytes,
                        uint8_t* out) {
  constexpr std::size_t BLOCK = 16;
  // Shorter rows hold no full block, and bytes - BLOCK would wrap around below.
  if (bytes < BLOCK) return filter_down_plain(rows, weights, count, bytes, out);
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(1 << (WEIGHT_BITS - 1));
  // For 40 bytes the blocks start at 0, 16 and 24; the loop ends there because 24 + 16 is 40.
  for (std::size_t i = 0;; i += BLOCK) {
    // The last block may overlap the one before; it writes the same bytes again.
    i = std::min(i, bytes - BLOCK);
    __m128i s0 = half, s1 = half, s2 = half, s3 = half;
    for (int k = 0; k < count; k += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
      const __m128i w = weight_pair(weights + k);
      // Puts the bytes of two rows side by side, so one madd weighs and adds both rows for 4
      // output bytes. s0 to s3 hold the sums of bytes 0 to 3, 4 to 7, 8 to 11 and 12 to 15.
      const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
      s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
      s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
      s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
    }
    // Packing s0 with s1 and s2 with s3 restores the byte order that the unpacks split up.
    const __m128i low = _mm_packs_epi32(_mm_srai_epi32(s0, WEIGHT_BITS), _mm_srai_epi32(s1, WEIGHT_BITS));
    const __m128i high = _mm_packs_epi32(_mm_srai_epi32(s2, WEIGHT_BITS), _mm_srai_epi32(s3, WEIGHT_BITS));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    if (i + BLOCK == bytes) return;
  }
}

}  // namespace kivrana

#else

namespace kivrana {

void filter_across_vector(const uint8_t* in, const TapTable& columns, uint8_t* out) {
  filter_across_plain(in, columns, out);
}

void filter_down_vector(const uint8_t* const* rows, const int16_t* weights, int count, std::size_t bytes,
                        uint8_t* out) {
  filter_down_plain(rows, weights, count, bytes, out);
}

}  // namespace kivrana

#endif
