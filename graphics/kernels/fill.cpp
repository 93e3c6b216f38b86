// The fill kernel: one colour over the layer's rectangle, no source picture.
#include "graphics/kernels/fill.h"

#include "graphics/kernels/fx_support.h"

namespace {

// One loop per blend mode; the colour and its weight are the same for every pixel.
template <int Mode>
void FillRows(const BltPixels& dp, const fx::Bounds& r, uint32_t c, int w, BltPixelState st) {
  st.mode = Mode;
  st.ignoreAlpha = false;  // the fill always weighs; BltBlend then takes the formula of the mode
  const int n = static_cast<int>(r.right - r.left);
  for (int64_t y = r.top; y < r.bottom; ++y) {
    uint32_t* row = dp.Row(y) + r.left;
    for (int i = 0; i < n; ++i) row[i] = BltBlend(c, row[i], w, st);
  }
}

}  // namespace

int32_t BltFxFill(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* /*dstVec*/,
                  int32_t /*src*/, const DXGLRect* srcRect, const DXGLRect* /*srcClip*/, const int32_t* /*srcVec*/,
                  int32_t /*prm0*/, int32_t, int32_t, const int32_t* prm, const int32_t* toneVec, int32_t,
                  uint32_t /*colourKey*/) {
  if (!dstRect || !srcRect) return 0;
  // The size is the source rectangle's; no source picture is read.
  DXGLRect d = {dstRect->left, dstRect->top, fx::Add(dstRect->left, fx::Sub(srcRect->right, srcRect->left)),
                fx::Add(dstRect->top, fx::Sub(srcRect->bottom, srcRect->top))};
  DXGLRect companion = d;
  if (dstClip && !DXGLclipRect(&companion, &d, dstClip)) return 1;
  if (d.right <= d.left || d.bottom <= d.top) return 1;
  BltPixels dp;
  if (!BltLockPixels(dst, &dp) || !BltCurChr) return 0;
  fx::Bounds r = fx::WriteBounds(&d, dp);
  if (r.Empty()) return 1;

  const BltPixelState st = BltCurPixelState(toneVec, kBltNoKey);
  const uint32_t c = BltColourStep(static_cast<uint32_t>(fx::Params(prm)[0]), st);
  const int w = (static_cast<int>(c >> 24) * (st.level + 1)) >> 8;
  switch (st.mode) {
    case 1: FillRows<1>(dp, r, c, w, st); break;
    case 2: FillRows<2>(dp, r, c, w, st); break;
    case 3: FillRows<3>(dp, r, c, w, st); break;
    default: FillRows<0>(dp, r, c, w, st); break;
  }
  return 1;
}
