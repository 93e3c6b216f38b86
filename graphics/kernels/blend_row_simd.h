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
#include <cstring>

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
  static T Lo8(T v) { return _mm_unpacklo_epi8(Zero(), v); }  // channel << 8
  static T Hi8(T v) { return _mm_unpackhi_epi8(Zero(), v); }
  static T MulHi(T a, T b) { return _mm_mulhi_epu16(a, b); }
  static T Shl8(T a) { return _mm_slli_epi16(a, 8); }
  static T Mask16(T a, int m) { return _mm_and_si128(a, _mm_set1_epi16(static_cast<short>(m))); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T AddSatU8(T a, T b) { return _mm_adds_epu8(a, b); }
  static T SubSatU8(T a, T b) { return _mm_subs_epu8(a, b); }
  // The alpha byte of each pixel in both 16-bit halves of that pixel.
  static T AlphaPair(T s) {
    T a = _mm_srli_epi32(s, 24);
    return _mm_or_si128(a, _mm_slli_epi32(a, 16));
  }
  // (alpha & 0xFE) << 8 in both 16-bit halves of each pixel.
  static T AlphaEvenHigh(T s) {
    T a = _mm_and_si128(s, Set32(0xFE000000u));
    return _mm_or_si128(a, _mm_srli_epi32(a, 16));
  }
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
  static bool NoneSet(T v, T mask) { return Lanes(Eq32(And(v, mask), Zero())) == kAllLanes; }
  static bool AllSet(T v, T mask) { return Lanes(Eq32(And(v, mask), mask)) == kAllLanes; }
  static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }  // ~a & b
  // All bits set in the pixels before count.
  static T PartMask(int count) { return _mm_cmpgt_epi32(_mm_set1_epi32(count), _mm_setr_epi32(0, 1, 2, 3)); }
  // The first count (< kPixels) pixels of p into a vector of its own, and back.
  static T LoadPart(const uint32_t* p, int count) {
    alignas(16) uint32_t b[kPixels] = {};
    for (int k = 0; k < count; ++k) b[k] = p[k];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(b));
  }
  static void StorePart(uint32_t* p, T v, int count) {
    alignas(16) uint32_t b[kPixels];
    _mm_store_si128(reinterpret_cast<__m128i*>(b), v);
    for (int k = 0; k < count; ++k) p[k] = b[k];
  }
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
  static T Lo8(T v) { return _mm256_unpacklo_epi8(Zero(), v); }
  static T Hi8(T v) { return _mm256_unpackhi_epi8(Zero(), v); }
  static T MulHi(T a, T b) { return _mm256_mulhi_epu16(a, b); }
  static T Shl8(T a) { return _mm256_slli_epi16(a, 8); }
  static T Mask16(T a, int m) { return _mm256_and_si256(a, _mm256_set1_epi16(static_cast<short>(m))); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T AddSatU8(T a, T b) { return _mm256_adds_epu8(a, b); }
  static T SubSatU8(T a, T b) { return _mm256_subs_epu8(a, b); }
  static T AlphaPair(T s) {
    const T pick = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,
                                    3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    return _mm256_shuffle_epi8(s, pick);
  }
  static T AlphaEvenHigh(T s) {
    const T pick = _mm256_setr_epi8(-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15,
                                    -1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15);
    return _mm256_and_si256(_mm256_shuffle_epi8(s, pick), Set16(0xFE00));
  }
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
  static bool NoneSet(T v, T mask) { return _mm256_testz_si256(v, mask) != 0; }
  static bool AllSet(T v, T mask) { return _mm256_testc_si256(v, mask) != 0; }
  static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
  // Masked loads never touch, and masked stores never write, the pixels past count.
  static T PartMask(int count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  static T LoadPart(const uint32_t* p, int count) {
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), PartMask(count));
  }
  static void StorePart(uint32_t* p, T v, int count) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), PartMask(count), v);
  }
};
#endif

// Four 16-bit lanes B, G, R, A repeated over the vector.
constexpr uint64_t Lanes4(int b, int g, int r, int a) {
  return static_cast<uint64_t>(static_cast<uint16_t>(b)) | static_cast<uint64_t>(static_cast<uint16_t>(g)) << 16 |
         static_cast<uint64_t>(static_cast<uint16_t>(r)) << 32 | static_cast<uint64_t>(static_cast<uint16_t>(a)) << 48;
}

// The vector part of a row from pixel i on; returns where it stopped.
// Full: level 255 (modes 1-3 weigh by alpha alone). AlphaKnown: the stepped
// alpha is the source alpha, so whole vectors of transparent (or, for mode
// 0, opaque) pixels can be told at once.
template <class V, bool Key, bool Ign, int Mode, bool Step, bool Full, bool AlphaKnown>
int RowVectors(uint32_t* dst, const uint32_t* src, int i, int n, const BltPixelState& st) {
  using T = typename V::T;
  const T zero = V::Zero();
  const T one = V::Set16(1);
  const T v256 = V::Set16(256);
  const T alphaBits = V::Set32(0xFF000000u);
  const T keyValue = V::Set32(st.key);
  const T factor = V::Set64(Lanes4(st.factor, st.factor, st.factor, 128));
  const T tone = V::Set64(Lanes4(st.tone[0], st.tone[1], st.tone[2], st.tone[3]));
  const T levelPlus1 = V::Set16(st.level + 1);
  const T level2f = V::Set16(((st.level + 1) >> 1) * 2);
  const T even = V::Set16(0x1FE);

  for (; i + V::kPixels <= n; i += V::kPixels) {
    T s = V::Load(src + i);
    T keep = zero;
    if constexpr (Key) {
      keep = V::Eq32(s, keyValue);
      if (V::Lanes(keep) == V::kAllLanes) continue;
    }
    if constexpr (AlphaKnown) {
      if (V::NoneSet(s, alphaBits)) continue;  // weight 0 leaves d as it is
      if constexpr (Mode == 0 && !Step) {
        if (V::AllSet(s, alphaBits)) {
          if constexpr (Key) s = V::Select(keep, V::Load(dst + i), s);
          V::Store(dst + i, s);
          continue;
        }
      }
    }
    // Each pixel is two 16-bit lanes; the even channels (blue, red) and the
    // odd ones (green, alpha) are multiplied apart, each held as c << 8:
    // mulhi(c << 8, 2f) = (c * f) >> 7 exactly for a factor f = (w + 1) >> 1
    // of at most 128, and 2 ((256 - w) >> 1) = 256 - 2f.
    T c = s;
    if constexpr (Step) {
      // Packing back to bytes clamps the stepped channels to 0..255.
      c = V::Pack(V::AddSat(V::Shr7(V::Mul(V::Lo(s), factor)), tone),
                  V::AddSat(V::Shr7(V::Mul(V::Hi(s), factor)), tone));
    }
    T res;
    T d = zero;
    if constexpr (Key || !(Ign && Mode == 0)) d = V::Load(dst + i);
    if constexpr (Ign && Mode == 0) {
      res = c;
    } else {
      // 2f in both lanes of each pixel.
      auto twiceFactor = [&]() -> T {
        if constexpr (Ign) {
          return level2f;
        } else {
          T a = V::AlphaPair(c);
          if constexpr (Mode == 0) {
            return V::And(V::Add(a, one), even);
          } else if constexpr (Full) {
            // Level 255: w = max(a - 1, 0), so 2f is a rounded down to even.
            return V::And(a, even);
          } else {
            return V::And(V::Add(V::Shr8(V::SubSatU(V::Mul(a, levelPlus1), one)), one), even);
          }
        }
      };
      if constexpr ((Mode == 2 || Mode == 3) && !Ign) {
        // Weighing by alpha 2f is at most 254, so 2f << 8 fits a lane; with
        // it the odd channels' whole product c * 2f has the wanted byte in
        // place, and masks stand in for two shifts.
        T f2h;
        if constexpr (Full) {
          f2h = V::AlphaEvenHigh(c);
        } else {
          f2h = V::Shl8(twiceFactor());
        }
        T xe = V::MulHi(V::Mask16(c, 0x00FF), f2h);
        T xo = V::Mask16(V::MulHi(V::Mask16(c, 0xFF00), f2h), 0xFF00);
        T x = V::Or(xe, xo);
        res = Mode == 2 ? V::AddSatU8(d, x) : V::SubSatU8(d, x);
      } else {
        const T f2 = twiceFactor();
        T xe = V::MulHi(V::Shl8(c), f2), xo = V::MulHi(V::Mask16(c, 0xFF00), f2);
        if constexpr (Mode == 2 || Mode == 3) {
          T x = V::Or(xe, V::Shl8(xo));
          res = Mode == 2 ? V::AddSatU8(d, x) : V::SubSatU8(d, x);
        } else {
          T g2 = V::Sub(v256, f2);
          T ye = V::MulHi(V::Shl8(d), g2), yo = V::MulHi(V::Mask16(d, 0xFF00), g2);
          // Each sum is at most 255, so the two halves never carry into each other.
          res = V::Or(V::Add(xe, ye), V::Shl8(V::Add(xo, yo)));
        }
      }
    }
    if constexpr (Key) res = V::Select(keep, d, res);
    V::Store(dst + i, res);
  }
  return i;
}

template <class V, bool Key, bool Ign, int Mode, bool Step>
void RowSimd(uint32_t* dst, const uint32_t* src, int n, const BltPixelState& st) {
  constexpr int kIndex = (Key ? 1 : 0) | (Ign ? 2 : 0) | (Mode << 2) | (Step ? 16 : 0);
  const BltRowFn scalar = kBltRowsScalar[kIndex];
  const auto s0 = reinterpret_cast<uintptr_t>(src), d0 = reinterpret_cast<uintptr_t>(dst);
  if ((!Key && Ign && Mode == 0 && !Step) || (s0 < d0 && s0 + static_cast<uintptr_t>(n) * 4 > d0)) {
    // The plain copy is a word copy already; a run whose source lies just
    // before its destination must go one pixel at a time.
    scalar(dst, src, n, st);
    return;
  }
  using VectorsFn = int (*)(uint32_t*, const uint32_t*, int, int, const BltPixelState&);
  VectorsFn vectors;
  // Skipping clear vectors pays where whole runs are clear (mode 0 and 1
  // layers); adding and subtracting layers gain from it only where the test
  // is one instruction (256-bit), and run faster straight through in 128-bit.
  const bool alphaKnown = !Ign && (Mode < 2 || V::kPixels > 4) && (!Step || st.tone[3] == 0);
  if constexpr (!Ign && Mode != 0) {
    if (st.level == 255) {
      vectors = alphaKnown ? RowVectors<V, Key, Ign, Mode, Step, true, true>
                           : RowVectors<V, Key, Ign, Mode, Step, true, false>;
    } else {
      vectors = alphaKnown ? RowVectors<V, Key, Ign, Mode, Step, false, true>
                           : RowVectors<V, Key, Ign, Mode, Step, false, false>;
    }
  } else if constexpr (!Ign) {
    vectors = alphaKnown ? RowVectors<V, Key, Ign, Mode, Step, false, true>
                         : RowVectors<V, Key, Ign, Mode, Step, false, false>;
  } else {
    vectors = RowVectors<V, Key, Ign, Mode, Step, false, false>;
  }
  // Less than a vector, at the start (up to the first aligned store; a store
  // across two cache lines costs twice) or at the end.
  constexpr uintptr_t kVectorBytes = V::kPixels * 4;
  int i = static_cast<int>(((kVectorBytes - d0 % kVectorBytes) % kVectorBytes) / 4);
  if (n < V::kPixels) {
    // A short row: worked in a vector of its own, padded.
    alignas(32) uint32_t s[V::kPixels], d[V::kPixels];
    V::Store(s, V::LoadPart(src, n));
    V::Store(d, V::LoadPart(dst, n));
    vectors(d, s, 0, V::kPixels, st);
    V::StorePart(dst, V::Load(d), n);
    return;
  }
  // In a longer row the whole vector at either end is worked and only its
  // pixels of the part are taken, the others stored back as they were (masked
  // stores are slow on some processors). Every source pixel is read before
  // the store that could change it, as one pixel at a time would.
  auto part = [&](int at, int from, int to) {
    alignas(32) uint32_t s[V::kPixels], d[V::kPixels];
    const typename V::T was = V::Load(dst + at);
    V::Store(s, V::Load(src + at));
    V::Store(d, was);
    vectors(d, s, 0, V::kPixels, st);
    const typename V::T inside = V::AndNot(V::PartMask(from), V::PartMask(to));
    V::Store(dst + at, V::Select(inside, V::Load(d), was));
  };
  if (i > 0) part(0, 0, i);
  i = vectors(dst, src, i, n, st);
  if (i < n) part(n - V::kPixels, V::kPixels - (n - i), V::kPixels);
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
