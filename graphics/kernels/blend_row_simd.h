// The SIMD row loops, written once over a vector type and instantiated in
// blend_row_sse2.cpp (128-bit) and blend_row_avx2.cpp (256-bit, built with
// -mavx2). Everything here has internal linkage so that code built for AVX2
// never stands in for code another file built for SSE2.
//
// Each pixel's four channels sit in four 16-bit lanes: every product of the
// arithmetic fits in 16 bits, sums saturate, and packing back to bytes clamps
// each channel to 0..255, so the loops match the scalar rule exactly.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "graphics/kernels/blend_row.h"

namespace {

struct V128 {
  using T = __m128i;
  static constexpr int kPixels = 4;
  static constexpr int kAllLanes = 0xFFFF;
  static T Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint32_t* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static T Zero() { return _mm_setzero_si128(); }
  static T Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static T Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  static T Set64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
  static T Lo(T v) { return _mm_unpacklo_epi8(v, Zero()); }
  static T Hi(T v) { return _mm_unpackhi_epi8(v, Zero()); }
  static T Pack(T lo, T hi) { return _mm_packus_epi16(lo, hi); }
  static T Mul(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T Shr1(T a) { return _mm_srli_epi16(a, 1); }
  static T Shr7(T a) { return _mm_srli_epi16(a, 7); }
  static T Shr8(T a) { return _mm_srli_epi16(a, 8); }
  static T Add(T a, T b) { return _mm_add_epi16(a, b); }
  static T AddSat(T a, T b) { return _mm_adds_epi16(a, b); }
  static T Sub(T a, T b) { return _mm_sub_epi16(a, b); }
  static T SubSatU(T a, T b) { return _mm_subs_epu16(a, b); }
  static T Min(T a, T b) { return _mm_min_epi16(a, b); }
  static T Max(T a, T b) { return _mm_max_epi16(a, b); }
  static T Alpha(T v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
  static T Eq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Select(T mask, T a, T b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
  static int Lanes(T v) { return _mm_movemask_epi8(v); }
};

#ifdef __AVX2__
struct V256 {
  using T = __m256i;
  static constexpr int kPixels = 8;
  static constexpr int kAllLanes = -1;
  static T Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint32_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static T Zero() { return _mm256_setzero_si256(); }
  static T Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static T Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  static T Set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  static T Lo(T v) { return _mm256_unpacklo_epi8(v, Zero()); }
  static T Hi(T v) { return _mm256_unpackhi_epi8(v, Zero()); }
  static T Pack(T lo, T hi) { return _mm256_packus_epi16(lo, hi); }
  static T Mul(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static T Shr1(T a) { return _mm256_srli_epi16(a, 1); }
  static T Shr7(T a) { return _mm256_srli_epi16(a, 7); }
  static T Shr8(T a) { return _mm256_srli_epi16(a, 8); }
  static T Add(T a, T b) { return _mm256_add_epi16(a, b); }
  static T AddSat(T a, T b) { return _mm256_adds_epi16(a, b); }
  static T Sub(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T SubSatU(T a, T b) { return _mm256_subs_epu16(a, b); }
  static T Min(T a, T b) { return _mm256_min_epi16(a, b); }
  static T Max(T a, T b) { return _mm256_max_epi16(a, b); }
  static T Alpha(T v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
  static T Eq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Select(T mask, T a, T b) { return _mm256_blendv_epi8(b, a, mask); }
  static int Lanes(T v) { return _mm256_movemask_epi8(v); }
};
#endif

// Four 16-bit lanes B, G, R, A repeated over the vector.
constexpr uint64_t Lanes4(int b, int g, int r, int a) {
  return static_cast<uint64_t>(static_cast<uint16_t>(b)) | static_cast<uint64_t>(static_cast<uint16_t>(g)) << 16 |
         static_cast<uint64_t>(static_cast<uint16_t>(r)) << 32 | static_cast<uint64_t>(static_cast<uint16_t>(a)) << 48;
}

template <class V, bool Key, bool Ign, int Mode, bool Step>
void RowSimd(uint32_t* dst, const uint32_t* src, int n, const BltPixelState& st) {
  using T = typename V::T;
  constexpr int kIndex = (Key ? 1 : 0) | (Ign ? 2 : 0) | (Mode << 2) | (Step ? 16 : 0);
  const BltRowFn scalar = kBltRowsScalar[kIndex];
  const auto s0 = reinterpret_cast<uintptr_t>(src), d0 = reinterpret_cast<uintptr_t>(dst);
  if ((!Key && Ign && Mode == 0 && !Step) || (s0 < d0 && s0 + static_cast<uintptr_t>(n) * 4 > d0)) {
    // The plain copy is a word copy already; a run whose source lies just
    // before its destination must go one pixel at a time.
    scalar(dst, src, n, st);
    return;
  }
  const T zero = V::Zero();
  const T one = V::Set16(1);
  const T v255 = V::Set16(255);
  const T v256 = V::Set16(256);
  const T alphaBits = V::Set32(0xFF000000u);
  const T keyValue = V::Set32(st.key);
  const T factor = V::Set64(Lanes4(st.factor, st.factor, st.factor, 128));
  const T tone = V::Set64(Lanes4(st.tone[0], st.tone[1], st.tone[2], st.tone[3]));
  const T levelPlus1 = V::Set16(st.level + 1);
  const T levelF = V::Set16((st.level + 1) >> 1);
  const T levelG = V::Set16((256 - st.level) >> 1);
  // Without a tone on alpha the stepped alpha is the source alpha, so whole
  // runs of transparent (or, for mode 0, opaque) pixels can be told at once.
  const bool alphaKnown = !Ign && (!Step || st.tone[3] == 0);

  int i = 0;
  for (; i + V::kPixels <= n; i += V::kPixels) {
    T s = V::Load(src + i);
    T keep = zero;
    if constexpr (Key) {
      keep = V::Eq32(s, keyValue);
      if (V::Lanes(keep) == V::kAllLanes) continue;
    }
    if (alphaKnown) {
      T a = V::And(s, alphaBits);
      if (V::Lanes(V::Eq32(a, zero)) == V::kAllLanes) continue;  // weight 0 leaves d as it is
      if constexpr (Mode == 0 && !Step) {
        if (V::Lanes(V::Eq32(a, alphaBits)) == V::kAllLanes) {
          if constexpr (Key) s = V::Select(keep, V::Load(dst + i), s);
          V::Store(dst + i, s);
          continue;
        }
      }
    }
    T clo = V::Lo(s), chi = V::Hi(s);
    if constexpr (Step) {
      clo = V::Max(V::Min(V::AddSat(V::Shr7(V::Mul(clo, factor)), tone), v255), zero);
      chi = V::Max(V::Min(V::AddSat(V::Shr7(V::Mul(chi, factor)), tone), v255), zero);
    }
    T res;
    T d = zero;
    if constexpr (Key || !(Ign && Mode == 0)) d = V::Load(dst + i);
    if constexpr (Ign && Mode == 0) {
      res = V::Pack(clo, chi);
    } else {
      T flo, fhi, glo, ghi;
      if constexpr (Ign) {
        flo = fhi = levelF;
        glo = ghi = levelG;
      } else {
        T wlo = V::Alpha(clo), whi = V::Alpha(chi);
        if constexpr (Mode != 0) {
          wlo = V::Shr8(V::SubSatU(V::Mul(wlo, levelPlus1), one));
          whi = V::Shr8(V::SubSatU(V::Mul(whi, levelPlus1), one));
        }
        flo = V::Shr1(V::Add(wlo, one));
        fhi = V::Shr1(V::Add(whi, one));
        glo = V::Shr1(V::Sub(v256, wlo));
        ghi = V::Shr1(V::Sub(v256, whi));
      }
      T dlo = V::Lo(d), dhi = V::Hi(d);
      T xlo = V::Shr7(V::Mul(clo, flo)), xhi = V::Shr7(V::Mul(chi, fhi));
      T rlo, rhi;
      if constexpr (Mode == 2) {
        rlo = V::Add(dlo, xlo);
        rhi = V::Add(dhi, xhi);
      } else if constexpr (Mode == 3) {
        rlo = V::Sub(dlo, xlo);
        rhi = V::Sub(dhi, xhi);
      } else {
        rlo = V::Add(xlo, V::Shr7(V::Mul(dlo, glo)));
        rhi = V::Add(xhi, V::Shr7(V::Mul(dhi, ghi)));
      }
      res = V::Pack(rlo, rhi);
    }
    if constexpr (Key) res = V::Select(keep, d, res);
    V::Store(dst + i, res);
  }
  if (i < n) scalar(dst + i, src + i, n - i, st);
}

template <class V, int I>
constexpr BltRowFn PickSimd() {
  return &RowSimd<V, (I & 1) != 0, (I & 2) != 0, (I >> 2) & 3, (I & 16) != 0>;
}

#define QEX_BLT_ROWS(V)                                                                                          \
  {PickSimd<V, 0>(),  PickSimd<V, 1>(),  PickSimd<V, 2>(),  PickSimd<V, 3>(),  PickSimd<V, 4>(),                \
   PickSimd<V, 5>(),  PickSimd<V, 6>(),  PickSimd<V, 7>(),  PickSimd<V, 8>(),  PickSimd<V, 9>(),                \
   PickSimd<V, 10>(), PickSimd<V, 11>(), PickSimd<V, 12>(), PickSimd<V, 13>(), PickSimd<V, 14>(),               \
   PickSimd<V, 15>(), PickSimd<V, 16>(), PickSimd<V, 17>(), PickSimd<V, 18>(), PickSimd<V, 19>(),               \
   PickSimd<V, 20>(), PickSimd<V, 21>(), PickSimd<V, 22>(), PickSimd<V, 23>(), PickSimd<V, 24>(),               \
   PickSimd<V, 25>(), PickSimd<V, 26>(), PickSimd<V, 27>(), PickSimd<V, 28>(), PickSimd<V, 29>(),               \
   PickSimd<V, 30>(), PickSimd<V, 31>()}

}  // namespace
