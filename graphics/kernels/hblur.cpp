// The horizontal blur kernel.
#include "graphics/kernels/hblur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/fx_support.h"
#include "graphics/kernels/hblur_filter.h"
#include "graphics/surface.h"

int32_t BlurLeadTable[kBlurLeadEntries];
int32_t BlurLeadReady = 0;

namespace {

// Row buffers kept between calls: the first pass's accumulators (four
// channels a pixel, 11 fraction bits, for two rows) and two filtered rows as
// pixels. They grow to the widest layer drawn so far.
struct RowBuffers {
  int32_t* forward = nullptr;
  uint32_t* pixels = nullptr;
  int64_t capacity = 0;  // pixels
};
RowBuffers Rows;

bool Reserve(int64_t width) {
  if (width <= Rows.capacity) return true;
  const size_t acc = static_cast<size_t>(width) * 8 * sizeof(int32_t);
  auto* f = static_cast<int32_t*>(std::malloc(acc));
  auto* px = f ? static_cast<uint32_t*>(std::malloc(static_cast<size_t>(width) * 8)) : nullptr;
  if (!px) {
    std::free(f);
    return false;
  }
  std::free(Rows.forward);
  std::free(Rows.pixels);
  Rows = {f, px, width};
  return true;
}

// A running value of four channels (blue, green, red, alpha) with 11
// fraction bits. One step keeps k/2048 of it and takes (2048 - k)/2048 of
// pixel v; every value stays below 255 x 2048, so the products fit 32 bits.
struct Acc {
  int32_t c[4];
  // The four channels written out: left as loops, the compiler keeps the
  // running values in memory.
  void Start(uint32_t v) {
    c[0] = static_cast<int32_t>(v & 0xFF) << 11;
    c[1] = static_cast<int32_t>((v >> 8) & 0xFF) << 11;
    c[2] = static_cast<int32_t>((v >> 16) & 0xFF) << 11;
    c[3] = static_cast<int32_t>(v >> 24) << 11;
  }
  void Step(uint32_t v, int32_t k, int32_t take) {
    c[0] = ((c[0] * k) >> 11) + static_cast<int32_t>(v & 0xFF) * take;
    c[1] = ((c[1] * k) >> 11) + static_cast<int32_t>((v >> 8) & 0xFF) * take;
    c[2] = ((c[2] * k) >> 11) + static_cast<int32_t>((v >> 16) & 0xFF) * take;
    c[3] = ((c[3] * k) >> 11) + static_cast<int32_t>(v >> 24) * take;
  }
  uint32_t Pixel(bool opaque) const {
    const uint32_t rgb = static_cast<uint32_t>(c[0] >> 11) | static_cast<uint32_t>(c[1] >> 11) << 8 |
                         static_cast<uint32_t>(c[2] >> 11) << 16;
    return rgb | (opaque ? 0xFF000000u : static_cast<uint32_t>(c[3] >> 11) << 24);
  }
};

// Filters one row of n source pixels into out.
void FilterRow(const uint32_t* s, int n, int32_t p2, int32_t p3, bool opaque, uint32_t* out) {
  Acc acc;
  if (p2 > 0 && p3 > 0) {
    // Each pass reads ahead of the pixel it writes by its lead-in, repeating
    // the row's end pixel once it runs out.
    const int32_t k1 = std::min(p2, 2047), k2 = std::min(p3, 2047);
    const int lead1 = std::min(BlurLeadTable[k1], n - 1), lead2 = std::min(BlurLeadTable[k2], n - 1);
    int32_t* F = Rows.forward;
    acc.Start(s[0]);
    int i = 0;
    for (; i < n - lead1; ++i) {
      acc.Step(s[lead1 + i], k1, 2048 - k1);
      std::memcpy(F + 4 * i, acc.c, sizeof acc.c);
    }
    for (; i < n; ++i) {
      acc.Step(s[n - 1], k1, 2048 - k1);
      std::memcpy(F + 4 * i, acc.c, sizeof acc.c);
    }
    // The second pass runs from the right and sums with the first as it goes.
    auto put = [&](int at) {
      const int32_t* f = F + 4 * at;
      const uint32_t rgb = static_cast<uint32_t>((f[0] + acc.c[0]) >> 12) |
                           static_cast<uint32_t>((f[1] + acc.c[1]) >> 12) << 8 |
                           static_cast<uint32_t>((f[2] + acc.c[2]) >> 12) << 16;
      out[at] = rgb | (opaque ? 0xFF000000u : static_cast<uint32_t>((f[3] + acc.c[3]) >> 12) << 24);
    };
    acc.Start(s[n - 1]);
    int j = 0;
    for (; j < n - lead2; ++j) {
      acc.Step(s[n - 1 - lead2 - j], k2, 2048 - k2);
      put(n - 1 - j);
    }
    for (; j < n; ++j) {
      acc.Step(s[0], k2, 2048 - k2);
      put(n - 1 - j);
    }
  } else if (p2 > 0) {
    const int32_t k = std::min(p2, 2047);
    acc.Start(s[0]);
    for (int i = 0; i < n; ++i) {
      acc.Step(s[i], k, 2048 - k);
      out[i] = acc.Pixel(opaque);
    }
  } else {
    const int32_t k = std::min(p3, 2047);
    acc.Start(s[n - 1]);
    for (int j = n - 1; j >= 0; --j) {
      acc.Step(s[j], k, 2048 - k);
      out[j] = acc.Pixel(opaque);
    }
  }
}

// The blur's own pixel step where it differs from the plain one: the weight
// is (A x (level + 1)) >> 8 in every mode, and mode 1 mixes like mode 0.
template <int Mode, bool Step>
void BlurRow(uint32_t* dst, const uint32_t* src, int n, const BltPixelState& st) {
  for (int i = 0; i < n; ++i) {
    const uint32_t c = Step ? BltColourStep(src[i], st) : src[i];
    const int w = (static_cast<int>(c >> 24) * (st.level + 1)) >> 8;
    const uint32_t d = dst[i];
    uint32_t r = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const int cc = static_cast<int>((c >> (8 * ch)) & 0xFF), dc = static_cast<int>((d >> (8 * ch)) & 0xFF);
      int v;
      if constexpr (Mode == 2) v = dc + BltScaleChannel(cc, w);
      else if constexpr (Mode == 3) v = dc - BltScaleChannel(cc, w);
      else v = BltScaleChannel(cc, w) + BltScaleChannel(dc, 255 - w);
      r |= static_cast<uint32_t>(BltClamp8(v)) << (8 * ch);
    }
    dst[i] = r;
  }
}

BltRowFn BlurRowFor(const BltPixelState& st) {
  // Where the two rules give the same pixels the plain row loops (and their
  // SIMD forms) serve: mode 0 weighs by alpha in both, and with the
  // ignore-alpha bit the filtered alpha is 255, so the weight is the level,
  // unless a negative tone lowers that alpha in the colour step.
  if ((st.mode == 0 && !st.ignoreAlpha) || (st.ignoreAlpha && (!st.colourStep || st.tone[3] >= 0))) {
    return BltRowFor(st);
  }
  static const BltRowFn kRows[2][4] = {
      {BlurRow<0, false>, BlurRow<1, false>, BlurRow<2, false>, BlurRow<3, false>},
      {BlurRow<0, true>, BlurRow<1, true>, BlurRow<2, true>, BlurRow<3, true>},
  };
  return kRows[st.colourStep ? 1 : 0][st.mode & 3];
}

}  // namespace

void BlurLeadBuild() {
  BlurLeadTable[0] = 0;
  const double lead = std::log(2.0 / 3.0);
  for (int k = 1; k < kBlurLeadEntries; ++k) {
    BlurLeadTable[k] = static_cast<int32_t>(lead / std::log(k / 2048.0)) / 2;
  }
  BlurLeadReady = kBlurLeadBuilt;
}

int32_t BltFxBlur(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                  const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
                  int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t /*colourKey*/) {
  const int32_t* p = fx::Params(prm);
  const int32_t p2 = p[1], p3 = p[2];
  if (p2 <= 0 && p3 <= 0) {
    return BltCopy(dst, dstRect, dstClip, dstVec, src, srcRect, srcClip, srcVec, prm0, zero1, zero2, prm, toneVec,
                   zero3, kBltNoKey);
  }
  if (BlurLeadReady == 0) BlurLeadBuild();
  if (!dstRect || !srcRect) return 0;
  BltPixels dp, sp;
  if (!BltLockPixels(dst, &dp) || !BltLockPixels(src, &sp) || !BltCurChr) return 0;

  // The layer at (L, T) with the source rectangle's size; the source cut by
  // its clip and the destination by its clip, each moving the other, and both
  // kept inside their surfaces.
  DXGLRect s = *srcRect;
  auto plus = [](int32_t a, int32_t b, int32_t c) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) - static_cast<uint32_t>(c));
  };
  DXGLRect d = {dstRect->left, dstRect->top, plus(dstRect->left, s.right, s.left), plus(dstRect->top, s.bottom, s.top)};
  if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top) return 1;
  DXGLRect srcBound{0, 0, sp.width, sp.height};
  if (srcClip) {
    srcBound = {std::max(srcBound.left, srcClip->left), std::max(srcBound.top, srcClip->top),
                std::min(srcBound.right, srcClip->right), std::min(srcBound.bottom, srcClip->bottom)};
  }
  if (!DXGLclipRect(&d, &s, &srcBound)) return 1;
  const fx::Bounds out = fx::WriteBounds(dstClip, dp);
  if (out.Empty()) return 1;
  const DXGLRect dstBound{static_cast<int32_t>(out.left), static_cast<int32_t>(out.top),
                          static_cast<int32_t>(out.right), static_cast<int32_t>(out.bottom)};
  if (!DXGLclipRect(&s, &d, &dstBound)) return 1;
  const int n = d.right - d.left;
  if (n <= 0 || d.bottom <= d.top) return 1;
  if (!Reserve(n)) return 0;

  const BltPixelState st = BltCurPixelState(toneVec, kBltNoKey);
  const BltRowFn row = BlurRowFor(st);
  const bool opaque = st.ignoreAlpha;
  auto source = [&](int32_t y) { return sp.Row(s.top + (y - d.top)) + s.left; };
  int32_t y = d.top;
  if (BltSimdInUse() != BltSimd::kScalar) {
    // The filter is a chain of dependent steps along a row; two rows side by
    // side keep the vector units busy.
    const auto pair = BltSimdInUse() == BltSimd::kAvx2 ? BlurFilterPairAvx2 : BlurFilterPairSse2;
    uint32_t* second = Rows.pixels + n;
    for (; y + 1 < d.bottom; y += 2) {
      pair(source(y), source(y + 1), n, p2, p3, opaque, Rows.forward, Rows.pixels, second);
      row(dp.Row(y) + d.left, Rows.pixels, n, st);
      row(dp.Row(y + 1) + d.left, second, n, st);
    }
  }
  for (; y < d.bottom; ++y) {
    FilterRow(source(y), n, p2, p3, opaque, Rows.pixels);
    row(dp.Row(y) + d.left, Rows.pixels, n, st);
  }
  return 1;
}

void BlurReset() {
  std::free(Rows.forward);
  std::free(Rows.pixels);
  Rows = {};
  std::memset(BlurLeadTable, 0, sizeof BlurLeadTable);
  BlurLeadReady = 0;
}
