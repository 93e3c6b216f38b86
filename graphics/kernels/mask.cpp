// The mask kernels: the layer drawn 1:1, each pixel weighed (mask, mask-at)
// or selected (threshold) by the value of a mask surface's pixel.
#include "graphics/kernels/mask.h"

#include <emmintrin.h>

#include <algorithm>
#include <utility>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/fx_support.h"

int BltMaskValue(uint32_t m, int16_t blue, int16_t green, int16_t red, int16_t addend) {
  auto product = [](uint32_t channel, int16_t factor) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(channel) * factor)));
  };
  auto sat = [](int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); };
  int32_t t = sat(product(m & 0xFF, blue) + product((m >> 8) & 0xFF, green));
  t = sat(t + product((m >> 16) & 0xFF, red));
  t = sat(t + addend);
  return BltClamp8(t);
}

uint32_t BltMaskBlend(uint32_t c, uint32_t d, int w, int mode) {
  // The four channels in four 16-bit lanes: every product fits in 16 bits
  // and packing back to bytes clamps each channel to 0..255.
  const __m128i zero = _mm_setzero_si128();
  const __m128i cw = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), zero);
  const __m128i dw = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero);
  const __m128i sc = _mm_srli_epi16(_mm_mullo_epi16(cw, _mm_set1_epi16(static_cast<short>((w + 1) >> 1))), 7);
  __m128i r;
  if (mode == 2) {
    r = _mm_add_epi16(dw, sc);
  } else if (mode == 3) {
    r = _mm_sub_epi16(dw, sc);
  } else {
    const __m128i sd = _mm_srli_epi16(_mm_mullo_epi16(dw, _mm_set1_epi16(static_cast<short>((256 - w) >> 1))), 7);
    r = _mm_add_epi16(sc, sd);
  }
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, zero)));
}

namespace {

enum class MaskKind { kWeigh, kThreshold };

struct MaskCall {
  const BltPixels *src, *dst, *mask;
  int64_t dx, dy;        // first destination pixel
  int64_t sx, sy;        // first source pixel
  int64_t mx, my;        // first mask pixel
  int64_t w, h;
  int16_t factor[4];     // p1-p4 as signed 16-bit numbers
  int32_t lo, hi, threshold;  // the threshold's p5, p6, p7
  bool simd;             // four pixels at a time where the loop allows
};

// Four pixels of the weighing kernels at once, without a key or a colour
// step: the mask values, the weights and the blend in 16-bit lanes, the
// same arithmetic as the loop below. Returns how many pixels it drew.
template <bool Ign, int Mode>
int64_t WeighFour(const uint32_t* srow, const uint32_t* mrow, uint32_t* drow, int64_t n, const MaskCall& k,
                  int level1) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i factors = _mm_set_epi16(k.factor[3], k.factor[2], k.factor[1], k.factor[0], k.factor[3], k.factor[2],
                                        k.factor[1], k.factor[0]);
  const __m128i noAlpha = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i one = _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0);
  const __m128i ones = _mm_set1_epi16(1), level = _mm_set1_epi16(static_cast<short>(level1));
  const __m128i top = _mm_set1_epi16(255), full = _mm_set1_epi16(256);
  // Mask values of two pixels, each in all four lanes of its half.
  auto values = [&](__m128i m16) {
    const __m128i v = _mm_mullo_epi16(_mm_or_si128(_mm_and_si128(m16, noAlpha), one), factors);
    __m128i t = _mm_adds_epi16(v, _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xF9), 0xF9));
    t = _mm_adds_epi16(t, _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFE), 0xFE));
    t = _mm_adds_epi16(t, _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF));
    t = _mm_min_epi16(_mm_max_epi16(t, zero), top);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0x00), 0x00);
  };
  // (x * y - 1) >> 8 with 0 - 1 held at 0; the products fit 16 unsigned bits.
  auto weigh = [&](__m128i x, __m128i y) { return _mm_srli_epi16(_mm_subs_epu16(_mm_mullo_epi16(x, y), ones), 8); };
  auto blend = [&](__m128i c16, __m128i d16, __m128i w) {
    const __m128i sc = _mm_srli_epi16(_mm_mullo_epi16(c16, _mm_srli_epi16(_mm_add_epi16(w, ones), 1)), 7);
    if constexpr (Mode == 2) return _mm_add_epi16(d16, sc);
    if constexpr (Mode == 3) return _mm_sub_epi16(d16, sc);
    const __m128i sd = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_srli_epi16(_mm_sub_epi16(full, w), 1)), 7);
    return _mm_add_epi16(sc, sd);
  };
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mrow + i));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srow + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(drow + i));
    __m128i out[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i m16 = half ? _mm_unpackhi_epi8(m, zero) : _mm_unpacklo_epi8(m, zero);
      const __m128i s16 = half ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
      const __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
      const __m128i mv = values(m16);
      __m128i w;
      if constexpr (Ign) {
        w = weigh(mv, level);
      } else {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        w = weigh(weigh(alpha, mv), level);
      }
      out[half] = blend(s16, d16, w);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(drow + i), _mm_packus_epi16(out[0], out[1]));
  }
  return i;
}

// One loop per draw-state combination: the key, the ignore-alpha bit, the
// blend mode and the colour step are settled before the pixel loop.
template <MaskKind Kind, bool Key, bool Ign, int Mode, bool Step>
void MaskRows(const MaskCall& k, BltPixelState st) {
  st.mode = Mode;
  st.ignoreAlpha = Ign;
  st.colourStep = Step;
  const int level1 = st.level + 1;
  for (int64_t j = 0; j < k.h; ++j) {
    const uint32_t* srow = k.src->Row(k.sy + j) + k.sx;
    const uint32_t* mrow = k.mask->Row(k.my + j) + k.mx;
    uint32_t* drow = k.dst->Row(k.dy + j) + k.dx;
    int64_t i = 0;
    if constexpr (Kind == MaskKind::kWeigh && !Key && !Step) {
      // Four at a time where the rows read do not overlap the row written (a
      // draw onto its own source or mask reads what earlier pixels wrote).
      auto apart = [&](const uint32_t* row) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(row), b = reinterpret_cast<uintptr_t>(drow);
        const uintptr_t bytes = static_cast<uintptr_t>(k.w) * 4;
        return a + bytes <= b || b + bytes <= a;
      };
      if (k.simd && apart(srow) && apart(mrow)) i = WeighFour<Ign, Mode>(srow, mrow, drow, k.w, k, level1);
    }
    for (; i < k.w; ++i) {
      const int m = BltMaskValue(mrow[i], k.factor[0], k.factor[1], k.factor[2], k.factor[3]);
      const uint32_t s = srow[i];
      if (Key && s == st.key) continue;
      if constexpr (Kind == MaskKind::kThreshold) {
        if (!((k.lo <= m && m < k.hi) || m >= k.threshold)) continue;
        drow[i] = BltPixel(s, drow[i], st);
      } else {
        const uint32_t c = Step ? BltColourStep(s, st) : s;
        int w;
        if (Ign) {
          w = std::max(m * level1 - 1, 0) >> 8;
        } else {
          const int w1 = std::max(static_cast<int>(c >> 24) * m - 1, 0) >> 8;
          w = std::max(w1 * level1 - 1, 0) >> 8;
        }
        drow[i] = BltMaskBlend(c, drow[i], w, Mode);
      }
    }
  }
}

template <MaskKind Kind, int I>
constexpr void (*PickRows())(const MaskCall&, BltPixelState) {
  return &MaskRows<Kind, (I & 1) != 0, (I & 2) != 0, (I >> 2) & 3, (I & 16) != 0>;
}

template <MaskKind Kind, size_t... I>
void RunRows(const MaskCall& k, const BltPixelState& st, std::index_sequence<I...>) {
  using Fn = void (*)(const MaskCall&, BltPixelState);
  static constexpr Fn kRows[] = {PickRows<Kind, static_cast<int>(I)>()...};
  kRows[BltRowIndex(st)](k, st);
}

// Set-up shared by the three kernels; mask-at places mask pixel (p5, p6)
// under the source rectangle's corner, the others read the mask at the
// source pixel's own coordinates.
int32_t MaskDraw(MaskKind kind, bool maskAt, int32_t dst, const DXGLRect* dstRect, const DXGLRect* dstClip,
                 int32_t src, const DXGLRect* srcRect, const DXGLRect* srcClip, int32_t maskSlot,
                 const int32_t* prm, const int32_t* toneVec, uint32_t colourKey) {
  if (!dstRect || !srcRect) return 0;
  DXGLRect s = *srcRect;
  DXGLRect d = {dstRect->left, dstRect->top, fx::Add(dstRect->left, fx::Sub(s.right, s.left)),
                fx::Add(dstRect->top, fx::Sub(s.bottom, s.top))};
  if (srcClip && !DXGLclipRect(&d, &s, srcClip)) return 1;
  if (dstClip && !DXGLclipRect(&s, &d, dstClip)) return 1;
  if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top) return 1;
  BltPixels sp, dp, mp;
  if (!BltLockPixels(src, &sp) || !BltLockPixels(dst, &dp) || !BltLockPixels(maskSlot, &mp) || !BltCurChr) return 0;

  const int32_t* p = fx::Params(prm);
  // Mask coordinate = source coordinate + (offX, offY).
  const int64_t offX = maskAt ? int64_t{p[4]} - srcRect->left : 0;
  const int64_t offY = maskAt ? int64_t{p[5]} - srcRect->top : 0;
  // Draw only where the destination, the source and the mask surface all
  // have pixels: pixels without a mask pixel under them are left alone.
  const int64_t toSrcX = int64_t{s.left} - d.left, toSrcY = int64_t{s.top} - d.top;
  const int64_t w = std::min(int64_t{d.right} - d.left, int64_t{s.right} - s.left);
  const int64_t h = std::min(int64_t{d.bottom} - d.top, int64_t{s.bottom} - s.top);
  const int64_t x0 = std::max<int64_t>({d.left, 0, -toSrcX, -toSrcX - offX});
  const int64_t x1 = std::min<int64_t>({int64_t{d.left} + w, dp.width, sp.width - toSrcX, mp.width - toSrcX - offX});
  const int64_t y0 = std::max<int64_t>({d.top, 0, -toSrcY, -toSrcY - offY});
  const int64_t y1 = std::min<int64_t>({int64_t{d.top} + h, dp.height, sp.height - toSrcY, mp.height - toSrcY - offY});
  if (x1 <= x0 || y1 <= y0) return 1;

  MaskCall k;
  k.src = &sp;
  k.dst = &dp;
  k.mask = &mp;
  k.dx = x0;
  k.dy = y0;
  k.sx = x0 + toSrcX;
  k.sy = y0 + toSrcY;
  k.mx = k.sx + offX;
  k.my = k.sy + offY;
  k.w = x1 - x0;
  k.h = y1 - y0;
  for (int i = 0; i < 4; ++i) k.factor[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(p[i])));
  k.lo = p[4];
  k.hi = p[5];
  k.threshold = p[6];
  k.simd = BltSimdInUse() != BltSimd::kScalar;
  const BltPixelState st = BltCurPixelState(toneVec, colourKey);
  if (kind == MaskKind::kThreshold) {
    RunRows<MaskKind::kThreshold>(k, st, std::make_index_sequence<32>());
  } else {
    RunRows<MaskKind::kWeigh>(k, st, std::make_index_sequence<32>());
  }
  return 1;
}

}  // namespace

int32_t BltFxMask(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* /*dstVec*/, int32_t src,
                  const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* /*srcVec*/, int32_t prm0, int32_t,
                  int32_t, const int32_t* prm, const int32_t* toneVec, int32_t, uint32_t colourKey) {
  return MaskDraw(MaskKind::kWeigh, false, dst, dstRect, dstClip, src, srcRect, srcClip, prm0, prm, toneVec,
                  colourKey);
}

int32_t BltFxThreshold(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* /*dstVec*/,
                       int32_t src, const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* /*srcVec*/,
                       int32_t prm0, int32_t, int32_t, const int32_t* prm, const int32_t* toneVec, int32_t,
                       uint32_t colourKey) {
  return MaskDraw(MaskKind::kThreshold, false, dst, dstRect, dstClip, src, srcRect, srcClip, prm0, prm, toneVec,
                  colourKey);
}

int32_t BltFxMaskAt(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* /*dstVec*/, int32_t src,
                    const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* /*srcVec*/, int32_t prm0,
                    int32_t, int32_t, const int32_t* prm, const int32_t* toneVec, int32_t, uint32_t colourKey) {
  return MaskDraw(MaskKind::kWeigh, true, dst, dstRect, dstClip, src, srcRect, srcClip, prm0, prm, toneVec,
                  colourKey);
}
