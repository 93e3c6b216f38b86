// The half-size effect.
#include "graphics/kernels/halfsize.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/kernels/kernel_common.h"
#include "graphics/surface.h"
#include "text/message_window.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// The mean of four pixels per channel, truncated: blue and red, then green
// and alpha, each pair summed side by side in 16-bit halves of a word.
inline uint32_t Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  constexpr uint32_t kLanes = 0x00FF00FFu;
  const uint32_t even = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes);
  const uint32_t odd = ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes);
  return ((even >> 2) & kLanes) | (((odd >> 2) & kLanes) << 8);
}

// A source pixel as it counts: opaque, or the destination pixel when keyed.
inline uint32_t Counted(uint32_t p, uint32_t d, uint32_t key) {
  const uint32_t q = p | kOpaque;
  return q == key ? d : q;
}

void RowScalar(uint32_t* dst, const uint32_t* r0, const uint32_t* r1, int n, bool keyed, uint32_t key) {
  if (!keyed) {
    for (int i = 0; i < n; ++i)
      dst[i] = Mean4(r0[2 * i] | kOpaque, r0[2 * i + 1] | kOpaque, r1[2 * i] | kOpaque, r1[2 * i + 1] | kOpaque);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const uint32_t d = dst[i];
    dst[i] = Mean4(Counted(r0[2 * i], d, key), Counted(r0[2 * i + 1], d, key), Counted(r1[2 * i], d, key),
                   Counted(r1[2 * i + 1], d, key));
  }
}

#if defined(__SSE2__)
// Four destination pixels per step: the 16-bit sums of the two rows, then of
// neighbouring pixels, shifted down by two and packed back.
void RowSse2(uint32_t* dst, const uint32_t* r0, const uint32_t* r1, int n, bool keyed, uint32_t key) {
  const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(kOpaque));
  const __m128i keyV = _mm_set1_epi32(static_cast<int32_t>(key));
  const __m128i zero = _mm_setzero_si128();
  auto pairSum = [&](__m128i s) { return _mm_add_epi16(s, _mm_srli_si128(s, 8)); };
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i a0 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 2 * i)), opaque);
    __m128i a1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 2 * i + 4)), opaque);
    __m128i b0 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 2 * i)), opaque);
    __m128i b1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 2 * i + 4)), opaque);
    if (keyed) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
      const __m128i d01 = _mm_unpacklo_epi32(d, d), d23 = _mm_unpackhi_epi32(d, d);
      auto pick = [&](__m128i q, __m128i dd) {
        const __m128i m = _mm_cmpeq_epi32(q, keyV);
        return _mm_or_si128(_mm_and_si128(m, dd), _mm_andnot_si128(m, q));
      };
      a0 = pick(a0, d01);
      b0 = pick(b0, d01);
      a1 = pick(a1, d23);
      b1 = pick(b1, d23);
    }
    const __m128i s0 = pairSum(_mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero)));
    const __m128i s1 = pairSum(_mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero)));
    const __m128i s2 = pairSum(_mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero)));
    const __m128i s3 = pairSum(_mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero)));
    const __m128i lo = _mm_srli_epi16(_mm_unpacklo_epi64(s0, s1), 2);
    const __m128i hi = _mm_srli_epi16(_mm_unpacklo_epi64(s2, s3), 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  RowScalar(dst + i, r0 + 2 * i, r1 + 2 * i, n - i, keyed, key);
}
#endif

int64_t FloorDiv2(int64_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

}  // namespace

void BltHalfRow(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, int n, bool keyed, uint32_t key,
                BltSimd level) {
#if defined(__SSE2__)
  if (level == BltSimd::kAvx2 && !keyed) {
    const int done = BltHalfRowAvx2(dst, row0, row1, n);
    dst += done;
    row0 += 2 * done;
    row1 += 2 * done;
    n -= done;
  }
  if (level != BltSimd::kScalar) {
    RowSse2(dst, row0, row1, n, keyed, key);
    return;
  }
#endif
  (void)level;
  RowScalar(dst, row0, row1, n, keyed, key);
}

int32_t BltFxHalf(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                  const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                  int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                  uint32_t colourKey) {
  if (!dstRect || !srcRect) return 0;
  const DXGLRect s = *srcRect;
  const int64_t hw = (int64_t{s.right} - s.left) / 2, hh = (int64_t{s.bottom} - s.top) / 2;
  if (TextNoSuperSample) {
    // Text drawn at its size: the top-left quarter unscaled.
    auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); };
    DXGLRect d = {dstRect->left, dstRect->top, wrap(dstRect->left + hw), wrap(dstRect->top + hh)};
    const DXGLRect q = {s.left, s.top, wrap(s.left + hw), wrap(s.top + hh)};
    return BltCopy(dst, &d, dstClip, dstVec, src, &q, srcClip, srcVec, prm0, zero1, zero2, prm, toneVec, zero3,
                   colourKey);
  }
  // D in destination pixels; (x - D.left, y - D.top) counts half-size units from S's corner.
  const int64_t dl = dstRect->left, dt = dstRect->top;
  int64_t x0 = dl, y0 = dt, x1 = dl + hw, y1 = dt + hh;
  if (dstClip) {
    x0 = std::max<int64_t>(x0, dstClip->left);
    y0 = std::max<int64_t>(y0, dstClip->top);
    x1 = std::min<int64_t>(x1, dstClip->right);
    y1 = std::min<int64_t>(y1, dstClip->bottom);
  }
  if (x1 <= x0 || y1 <= y0) return 1;
  BltPixels dp, sp;
  if (!BltLockPixels(dst, &dp) || !BltLockPixels(src, &sp)) return 0;
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, dp.width);
  y1 = std::min<int64_t>(y1, dp.height);
  // Source block of destination pixel (x, y): top-left at (bx0 + 2x, by0 + 2y).
  const int64_t bx0 = int64_t{s.left} - 2 * dl, by0 = int64_t{s.top} - 2 * dt;
  // Blocks wholly outside the source leave the destination as it is (all
  // four pixels count as keyed); keep to the blocks that touch it.
  x0 = std::max(x0, FloorDiv2(-bx0));  // bx0 + 2x + 1 >= 0
  x1 = std::min(x1, FloorDiv2(sp.width - 1 - bx0) + 1);
  y0 = std::max(y0, FloorDiv2(-by0));
  y1 = std::min(y1, FloorDiv2(sp.height - 1 - by0) + 1);
  if (x1 <= x0 || y1 <= y0) return 1;

  // A key can only match when its alpha byte is 255: counted pixels are opaque.
  const bool keyed = (colourKey & kOpaque) == kOpaque;
  // Blocks wholly inside the source: [fx0, fx1).
  const int64_t fx0 = std::clamp(FloorDiv2(1 - bx0), x0, x1);
  const int64_t fx1 = std::clamp(FloorDiv2(sp.width - 2 - bx0) + 1, fx0, x1);
  // Reading and writing one surface: one pixel at a time, in order.
  const BltSimd level = dp.base == sp.base ? BltSimd::kScalar : BltSimdInUse();
  auto edgePixel = [&](uint32_t* d, int64_t bx, int64_t by) {
    uint32_t q[4];
    for (int k = 0; k < 4; ++k) {
      const int64_t px = bx + (k & 1), py = by + (k >> 1);
      const bool inside = px >= 0 && px < sp.width && py >= 0 && py < sp.height;
      q[k] = inside ? Counted(sp.Row(py)[px], *d, keyed ? colourKey : 0) : *d;
    }
    *d = Mean4(q[0], q[1], q[2], q[3]);
  };
  for (int64_t y = y0; y < y1; ++y) {
    uint32_t* drow = dp.Row(y);
    const int64_t by = by0 + 2 * y;
    if (by < 0 || by + 1 >= sp.height) {
      for (int64_t x = x0; x < x1; ++x) edgePixel(drow + x, bx0 + 2 * x, by);
      continue;
    }
    for (int64_t x = x0; x < fx0; ++x) edgePixel(drow + x, bx0 + 2 * x, by);
    if (fx1 > fx0) {
      BltHalfRow(drow + fx0, sp.Row(by) + (bx0 + 2 * fx0), sp.Row(by + 1) + (bx0 + 2 * fx0),
                 static_cast<int>(fx1 - fx0), keyed, colourKey, level);
    }
    for (int64_t x = std::max(fx1, fx0); x < x1; ++x) edgePixel(drow + x, bx0 + 2 * x, by);
  }
  return 1;
}
