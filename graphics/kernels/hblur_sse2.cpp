// The blur filter over two rows at once in 128-bit vectors (see hblur_filter.h).
#include <emmintrin.h>

#include <algorithm>

#include "graphics/kernels/hblur.h"
#include "graphics/kernels/hblur_filter.h"

namespace {

// A pixel as four 32-bit channels.
inline __m128i Load(uint32_t p) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), zero);
}

// The low 32 bits of each lane's product; every value here is below 2^31,
// so that is the product. SSE2 multiplies the even and the odd lanes apart.
inline __m128i Mul32(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

// acc := ((acc x k) >> 11) + v x (2048 - k); v x take fits 16-bit halves.
inline __m128i Step(__m128i acc, __m128i v, __m128i k, __m128i take) {
  return _mm_add_epi32(_mm_srai_epi32(Mul32(acc, k), 11), _mm_madd_epi16(v, take));
}

// A pixel from channels already shifted down to 0..255.
inline uint32_t Pixel(__m128i c, bool opaque) {
  const __m128i w = _mm_packs_epi32(c, c);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w))) | (opaque ? 0xFF000000u : 0u);
}

}  // namespace

void BlurFilterPairSse2(const uint32_t* s0, const uint32_t* s1, int n, int32_t p2, int32_t p3, bool opaque,
                        int32_t* work, uint32_t* out0, uint32_t* out1) {
  auto start = [](uint32_t p) { return _mm_slli_epi32(Load(p), 11); };
  if (p2 > 0 && p3 > 0) {
    const int32_t k1 = std::min(p2, 2047), k2 = std::min(p3, 2047);
    const int lead1 = std::min(BlurLeadTable[k1], n - 1), lead2 = std::min(BlurLeadTable[k2], n - 1);
    const __m128i kv1 = _mm_set1_epi32(k1), take1 = _mm_set1_epi32(2048 - k1);
    const __m128i kv2 = _mm_set1_epi32(k2), take2 = _mm_set1_epi32(2048 - k2);
    __m128i a0 = start(s0[0]), a1 = start(s1[0]);
    for (int i = 0; i < n; ++i) {
      const int at = std::min(lead1 + i, n - 1);
      a0 = Step(a0, Load(s0[at]), kv1, take1);
      a1 = Step(a1, Load(s1[at]), kv1, take1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(work + 8 * i), a0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(work + 8 * i + 4), a1);
    }
    a0 = start(s0[n - 1]);
    a1 = start(s1[n - 1]);
    for (int j = 0; j < n; ++j) {
      const int from = std::max(n - 1 - lead2 - j, 0), at = n - 1 - j;
      a0 = Step(a0, Load(s0[from]), kv2, take2);
      a1 = Step(a1, Load(s1[from]), kv2, take2);
      const __m128i f0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + 8 * at));
      const __m128i f1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + 8 * at + 4));
      out0[at] = Pixel(_mm_srai_epi32(_mm_add_epi32(f0, a0), 12), opaque);
      out1[at] = Pixel(_mm_srai_epi32(_mm_add_epi32(f1, a1), 12), opaque);
    }
  } else if (p2 > 0) {
    const int32_t k = std::min(p2, 2047);
    const __m128i kv = _mm_set1_epi32(k), take = _mm_set1_epi32(2048 - k);
    __m128i a0 = start(s0[0]), a1 = start(s1[0]);
    for (int i = 0; i < n; ++i) {
      a0 = Step(a0, Load(s0[i]), kv, take);
      a1 = Step(a1, Load(s1[i]), kv, take);
      out0[i] = Pixel(_mm_srai_epi32(a0, 11), opaque);
      out1[i] = Pixel(_mm_srai_epi32(a1, 11), opaque);
    }
  } else {
    const int32_t k = std::min(p3, 2047);
    const __m128i kv = _mm_set1_epi32(k), take = _mm_set1_epi32(2048 - k);
    __m128i a0 = start(s0[n - 1]), a1 = start(s1[n - 1]);
    for (int j = n - 1; j >= 0; --j) {
      a0 = Step(a0, Load(s0[j]), kv, take);
      a1 = Step(a1, Load(s1[j]), kv, take);
      out0[j] = Pixel(_mm_srai_epi32(a0, 11), opaque);
      out1[j] = Pixel(_mm_srai_epi32(a1, 11), opaque);
    }
  }
}
