// The number-glyph kernel.
#include "graphics/kernels/number_glyph.h"

#include <cstring>

#include "graphics/kernels/blt_table.h"
#include "graphics/kernels/fx_support.h"
#include "graphics/surface.h"

namespace {

// A float truncated toward zero to 32 bits; values beyond the range (and
// NaN) give INT32_MIN, as the processor's conversion does.
int32_t Trunc32(float f) {
  // The lower bound rounds to -2147483648.0f as a float, so that exact value fails the test too
  // and still gives the right result. The negated form also sends NaN here, before a cast that
  // would be undefined.
  if (!(f > -2147483649.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

bool IsExactlyOne(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits == 0x3F800000u;
}

}  // namespace

int NumberGlyphList(const int32_t* p, int32_t out[kNumberGlyphMax]) {
  const int32_t width = p[0], signRule = p[1], signPlace = p[2], fill = p[4], value = p[6];
  const int32_t farLeft = p[7], nearLeft = p[8], nearRight = p[9], farRight = p[10];
  if (width <= 0) return 0;
  const int limit = width < kNumberGlyphMax ? width : kNumberGlyphMax;
  // Built from the right end of the field to the left; one more than the
  // limit may be appended before the cut, and never more.
  int32_t list[kNumberGlyphMax + 16];
  int n = 0;
  auto append = [&](int32_t g) {
    // Further glyphs are silently dropped, which bounds the list and the fill loops whatever the
    // parameters hold.
    if (n <= limit) list[n++] = g;
  };
  int sign = 0;
  // The magnitude in 32 unsigned bits, so that -2147483648 has its digits too.
  uint32_t v = static_cast<uint32_t>(value);
  // Rule -1 leaves a negative value unsigned, so only its magnitude is shown.
  if (value < 0) {
    if (signRule != -1) sign = -1;
    v = 0u - v;
  } else if (signRule == 2 || (signRule == 1 && value != 0)) {
    sign = 1;
  }
  if (farRight >= 0) append(farRight);
  if (nearRight >= 0) append(nearRight);
  // Testing after the append gives zero its one digit.
  do {
    append(static_cast<int32_t>(v % 10));
    v /= 10;
  } while (v != 0);
  if (nearLeft >= 0) append(nearLeft);
  const int32_t signGlyph = sign > 0 ? kGlyphPlus : kGlyphMinus;
  bool fillField = true;
  if (sign != 0 && signPlace == 0) {
    append(signGlyph);
  } else if (sign != 0 && signPlace == 1) {
    // Filling stops one short to leave room for the sign at the far left: width 5, value -42, fill
    // 0 and no extra glyphs give 10, 0, 0, 4, 2.
    if (fill >= 0)
      while (n < limit - 1) append(fill);
    append(signGlyph);
    fillField = false;
  }
  if (fillField && fill >= 0)
    while (n < limit) append(fill);
  if (farLeft >= 0) append(farLeft);
  // Value 12345 in width 3 is listed as 5, 4, 3, 2, cut to 5, 4, 3 and returned as 3, 4, 5.
  if (n > limit) n = limit;  // the leftmost glyphs go
  for (int i = 0; i < n; ++i) out[i] = list[n - 1 - i];
  return n;
}

int32_t BltFxNumber(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                    const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                    int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                    uint32_t colourKey) {
  ChrRec* chr = BltCurChr;
  if (!chr || !dstRect || !srcRect) return 0;
  const int32_t* p = fx::Params(prm);
  int32_t glyphs[kNumberGlyphMax];
  const int n = NumberGlyphList(p, glyphs);
  const int32_t pitch = p[5], align = p[3];

  // The loop changes the shared current record, and each glyph is worked out from this copy so
  // that shifts do not add up.
  const ChrRec saved = *chr;
  float offset = 0.0f;
  // Centred on the anchor: three glyphs at pitch 10 start at -10, while the right-aligned case
  // below starts at -20 and ends at 0.
  if (align == 1) {
    offset = -(static_cast<float>(n - 1) * static_cast<float>(pitch) * 0.5f);
  } else if (align != -1) {
    offset = static_cast<float>(1 - n) * static_cast<float>(pitch);
  }
  for (int i = 0; i < n; ++i) {
    chr->srcX = fx::Add(saved.srcX, fx::Mul(glyphs[i], saved.srcW));
    // The running offset keeps its fraction and is cut per glyph: two centred glyphs at pitch 5
    // land at -2 and 2.
    chr->originX = fx::Sub(saved.originX, Trunc32(offset));
    offset += static_cast<float>(pitch);
    const int32_t w = chr->srcW;
    DXGLRect s{chr->srcX, srcRect->top, fx::Add(chr->srcX, w), srcRect->bottom};
    DXGLRect d{0, dstRect->top, 0, dstRect->bottom};
    if (IsExactlyOne(chr->scaleX) && IsExactlyOne(chr->scaleY)) {
      d.left = fx::Sub(chr->x, chr->originX);
      d.right = fx::Add(d.left, w);
      BltCopy(dst, &d, dstClip, dstVec, src, &s, srcClip, srcVec, prm0, zero1, zero2, prm, toneVec, zero3,
              colourKey);
      continue;
    }
    const float scale = chr->scaleX;
    if (scale >= 0.0f) {
      d.left = fx::Sub(chr->x, Trunc32(static_cast<float>(chr->originX) * scale));
      d.right = fx::Add(d.left, Trunc32(static_cast<float>(w) * scale));
    } else {
      // A negative scale mirrors the glyph by running the source edges backward, from the last
      // column to one before the first. With w 8, scale -1, originX 0 and x 100, the destination
      // is 91 to 99.
      s.left = fx::Sub(fx::Add(chr->srcX, w), 1);
      s.right = fx::Sub(s.left, w);
      d.left = fx::Sub(fx::Add(Trunc32(static_cast<float>(fx::Sub(w, chr->originX)) * scale), chr->x), 1);
      d.right = fx::Sub(d.left, Trunc32(static_cast<float>(w) * scale));
    }
    BltScale(dst, &d, dstClip, dstVec, src, &s, srcClip, srcVec, prm0, zero1, zero2, prm, toneVec, zero3, colourKey);
  }
  *chr = saved;
  return 1;
}
