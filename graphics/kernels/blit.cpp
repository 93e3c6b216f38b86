// The plain kernel: a source rectangle drawn unscaled at a point of another
// surface, with the colour key, colour step, weight and blend of the draw state.
#include <algorithm>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/kernel_common.h"
#include "graphics/surface.h"

bool BltLockPixels(int32_t slot, BltPixels* out) {
  DXGLSurf* surf = DXGLgetSurf(slot);
  if (!surf) return false;
  uint8_t* base = DXGLlockSurf(slot, 1);
  if (!base || surf->bytesPerPixel != 4 || surf->width <= 0 || surf->height <= 0 ||
      surf->pitch < surf->width * 4) {
    return false;
  }
  out->base = base;
  out->width = surf->width;
  out->height = surf->height;
  out->pitch = surf->pitch;
  return true;
}

BltPixelState BltCurPixelState(const int32_t* toneVec, uint32_t colourKey) {
  const ChrRec* r = BltCurChr;
  return BltMakePixelState(r->drawBits, r->brightness, r->level, r->blendMode, toneVec, colourKey);
}

int32_t BltCopy(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* /*dstVec*/, int32_t src,
                const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* /*srcVec*/, int32_t /*prm0*/,
                int32_t, int32_t, const int32_t* /*prm*/, const int32_t* toneVec, int32_t, uint32_t colourKey) {
  if (!dstRect || !srcRect) return 0;
  // The destination takes its size from the source; edges wrap rather than
  // overflow for rectangles far outside any surface.
  DXGLRect s = *srcRect;
  auto plus = [](int32_t a, int32_t b, int32_t c) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) - static_cast<uint32_t>(c));
  };
  DXGLRect d = {dstRect->left, dstRect->top, plus(dstRect->left, s.right, s.left), plus(dstRect->top, s.bottom, s.top)};
  if (srcClip && !DXGLclipRect(&d, &s, srcClip)) return 1;
  if (dstClip && !DXGLclipRect(&s, &d, dstClip)) return 1;
  if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top) return 1;

  BltPixels dp, sp;
  if (!BltLockPixels(dst, &dp) || !BltLockPixels(src, &sp) || !BltCurChr) return 0;

  // Whatever the clips said, draw only where both surfaces have pixels.
  const int64_t offX = int64_t{s.left} - d.left, offY = int64_t{s.top} - d.top;
  const int64_t w = std::min(int64_t{d.right} - d.left, int64_t{s.right} - s.left);
  const int64_t h = std::min(int64_t{d.bottom} - d.top, int64_t{s.bottom} - s.top);
  const int64_t x0 = std::max<int64_t>({d.left, 0, -offX});
  const int64_t x1 = std::min<int64_t>({int64_t{d.left} + w, dp.width, sp.width - offX});
  const int64_t y0 = std::max<int64_t>({d.top, 0, -offY});
  const int64_t y1 = std::min<int64_t>({int64_t{d.top} + h, dp.height, sp.height - offY});
  if (x1 <= x0 || y1 <= y0) return 1;

  const BltPixelState st = BltCurPixelState(toneVec, colourKey);
  const BltRowFn row = BltRowFor(st);
  const int n = static_cast<int>(x1 - x0);
  for (int64_t y = y0; y < y1; ++y) {
    row(dp.Row(y) + x0, sp.Row(y + offY) + (x0 + offX), n, st);
  }
  return 1;
}
