// The blur filter over two rows at once (see hblur_filter.h).
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "graphics/kernels/hblur.h"
#include "graphics/kernels/hblur_filter.h"

namespace {

// Pixel i of both rows as eight 32-bit channels: row 0 in the low half.
inline __m256i Load(const uint32_t* s0, const uint32_t* s1, int i) {
  const uint64_t two = static_cast<uint64_t>(s0[i]) | static_cast<uint64_t>(s1[i]) << 32;
  return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(two)));
}

// acc := ((acc x k) >> 11) + v x (2048 - k): every value below 255 x 2048,
// so the low 32 bits of each product are the product. v x take fits 16-bit
// halves, which the pair-multiply-add sums with a zero.
inline __m256i Step(__m256i acc, __m256i v, __m256i k, __m256i take) {
  return _mm256_add_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(acc, k), 11), _mm256_madd_epi16(v, take));
}

// Both rows' pixels from channels already shifted down to 0..255.
inline void Store(__m256i c, bool opaque, uint32_t* out0, uint32_t* out1, int i) {
  const __m256i w = _mm256_packus_epi32(c, c);
  const __m256i b = _mm256_packus_epi16(w, w);
  const uint32_t alpha = opaque ? 0xFF000000u : 0u;
  out0[i] = static_cast<uint32_t>(_mm256_extract_epi32(b, 0)) | alpha;
  out1[i] = static_cast<uint32_t>(_mm256_extract_epi32(b, 4)) | alpha;
}

}  // namespace

void BlurFilterPairAvx2(const uint32_t* s0, const uint32_t* s1, int n, int32_t p2, int32_t p3, bool opaque,
                        int32_t* work, uint32_t* out0, uint32_t* out1) {
  auto start = [&](int i) { return _mm256_slli_epi32(Load(s0, s1, i), 11); };
  if (p2 > 0 && p3 > 0) {
    const int32_t k1 = std::min(p2, 2047), k2 = std::min(p3, 2047);
    const int lead1 = std::min(BlurLeadTable[k1], n - 1), lead2 = std::min(BlurLeadTable[k2], n - 1);
    const __m256i kv1 = _mm256_set1_epi32(k1), take1 = _mm256_set1_epi32(2048 - k1);
    const __m256i kv2 = _mm256_set1_epi32(k2), take2 = _mm256_set1_epi32(2048 - k2);
    __m256i acc = start(0);
    for (int i = 0; i < n; ++i) {
      acc = Step(acc, Load(s0, s1, std::min(lead1 + i, n - 1)), kv1, take1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(work + 8 * i), acc);
    }
    acc = start(n - 1);
    for (int j = 0; j < n; ++j) {
      acc = Step(acc, Load(s0, s1, std::max(n - 1 - lead2 - j, 0)), kv2, take2);
      const int at = n - 1 - j;
      const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(work + 8 * at));
      Store(_mm256_srai_epi32(_mm256_add_epi32(f, acc), 12), opaque, out0, out1, at);
    }
  } else if (p2 > 0) {
    const int32_t k = std::min(p2, 2047);
    const __m256i kv = _mm256_set1_epi32(k), take = _mm256_set1_epi32(2048 - k);
    __m256i acc = start(0);
    for (int i = 0; i < n; ++i) {
      acc = Step(acc, Load(s0, s1, i), kv, take);
      Store(_mm256_srai_epi32(acc, 11), opaque, out0, out1, i);
    }
  } else {
    const int32_t k = std::min(p3, 2047);
    const __m256i kv = _mm256_set1_epi32(k), take = _mm256_set1_epi32(2048 - k);
    __m256i acc = start(n - 1);
    for (int j = n - 1; j >= 0; --j) {
      acc = Step(acc, Load(s0, s1, j), kv, take);
      Store(_mm256_srai_epi32(acc, 11), opaque, out0, out1, j);
    }
  }
}
