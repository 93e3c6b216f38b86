// The wave kernel: the layer drawn 1:1, each destination row shifted sideways
// by one sine wave and taken from a source row moved by another.
#include "graphics/kernels/wave.h"

#include <algorithm>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/fx_support.h"
#include "script/trig.h"

int32_t BltFxWave(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* /*dstVec*/, int32_t src,
                  const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* /*srcVec*/, int32_t /*prm0*/,
                  int32_t, int32_t, const int32_t* prm, const int32_t* toneVec, int32_t, uint32_t colourKey) {
  if (!dstRect || !srcRect) return 0;
  const DXGLRect s = *srcRect;
  const int64_t left = dstRect->left, top = dstRect->top;
  const DXGLRect k = srcClip ? *srcClip : s;
  BltPixels sp, dp;
  if (!BltLockPixels(src, &sp) || !BltLockPixels(dst, &dp) || !BltCurChr) return 0;
  const int64_t width = int64_t{s.right} - s.left, height = int64_t{s.bottom} - s.top;
  if (width <= 0 || height <= 0) return 1;
  const fx::Bounds out = fx::WriteBounds(dstClip, dp);
  if (out.Empty()) return 1;
  // The rows the clamp may choose: the source clip, and never a row outside
  // the source surface.
  const int64_t rowLo = std::max<int64_t>(k.top, 0), rowHi = std::min<int64_t>(k.bottom, sp.height) - 1;
  if (rowHi < rowLo) return 1;

  const int32_t* p = fx::Params(prm);
  const int32_t ampX = p[0], stepX = p[2], ampY = p[3], stepY = p[5];
  const BltPixelState st = BltCurPixelState(toneVec, colourKey);
  const BltRowFn row = BltRowFor(st);
  // Rows above the clip are not drawn but still advance both angles.
  const int64_t i0 = std::max<int64_t>(0, out.top - top), i1 = std::min<int64_t>(height, out.bottom - top);
  int32_t angleX = fx::Add(p[1], fx::Mul(fx::Low32(i0), stepX));
  int32_t angleY = fx::Add(p[4], fx::Mul(fx::Low32(i0), stepY));
  for (int64_t i = i0; i < i1; ++i, angleX = fx::Add(angleX, stepX), angleY = fx::Add(angleY, stepY)) {
    const int32_t shiftX = fx::Mul(SinFx(angleX), ampX) >> 16;
    const int32_t shiftY = fx::Mul(SinFx(angleY), ampY) >> 16;
    const int64_t sy = std::clamp<int64_t>(int64_t{s.top} + i - shiftY, rowLo, rowHi);
    // Source column s.left + j lands on x0 + j; only columns inside the
    // clip and inside both surfaces are drawn.
    const int64_t x0 = left + shiftX;
    const int64_t j0 = std::max<int64_t>({0, out.left - x0, -int64_t{s.left}});
    const int64_t j1 = std::min<int64_t>({width, out.right - x0, sp.width - int64_t{s.left}});
    if (j1 <= j0) continue;
    row(dp.Row(top + i) + (x0 + j0), sp.Row(sy) + (s.left + j0), static_cast<int>(j1 - j0), st);
  }
  return 1;
}
