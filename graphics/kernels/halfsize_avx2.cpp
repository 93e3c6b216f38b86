// The half-size row at 256 bits, for rows without a key: eight destination
// pixels per step, the same sums as the SSE2 form.
#include <immintrin.h>

#include "graphics/kernels/halfsize.h"

int BltHalfRowAvx2(uint32_t* dst, const uint32_t* r0, const uint32_t* r1, int n) {
  const __m256i opaque = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m256i zero = _mm256_setzero_si256();
  // Sums within each 128-bit half: the pixel pair of each 64 bits.
  auto pairSum = [&](__m256i s) { return _mm256_add_epi16(s, _mm256_srli_si256(s, 8)); };
  auto load = [&](const uint32_t* p) {
    return _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), opaque);
  };
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a0 = load(r0 + 2 * i), a1 = load(r0 + 2 * i + 8);
    const __m256i b0 = load(r1 + 2 * i), b1 = load(r1 + 2 * i + 8);
    const __m256i s0 = pairSum(_mm256_add_epi16(_mm256_unpacklo_epi8(a0, zero), _mm256_unpacklo_epi8(b0, zero)));
    const __m256i s1 = pairSum(_mm256_add_epi16(_mm256_unpackhi_epi8(a0, zero), _mm256_unpackhi_epi8(b0, zero)));
    const __m256i s2 = pairSum(_mm256_add_epi16(_mm256_unpacklo_epi8(a1, zero), _mm256_unpacklo_epi8(b1, zero)));
    const __m256i s3 = pairSum(_mm256_add_epi16(_mm256_unpackhi_epi8(a1, zero), _mm256_unpackhi_epi8(b1, zero)));
    // Halves hold destination pixels 0-1 | 2-3 and 4-5 | 6-7 in order after packing;
    // the 64-bit quarters are put back in order at the end.
    const __m256i lo = _mm256_srli_epi16(_mm256_unpacklo_epi64(s0, s1), 2);
    const __m256i hi = _mm256_srli_epi16(_mm256_unpacklo_epi64(s2, s3), 2);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), packed);
  }
  return i;
}
