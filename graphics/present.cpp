#include "graphics/present.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "graphics/kernels/blt_table.h"
#include "platform/display.h"

int32_t ScreenShake[2] = {0, 0};
int32_t VsyncFlag = 1;
int32_t ForceNoDrawFlag = 0;
int32_t DXGLDeviceLost = 0;

namespace {

bool Empty(const DXGLRect& r) { return r.right <= r.left || r.bottom <= r.top; }

DXGLRect Bounds(const DXGLSurf* surf) { return {0, 0, surf->width, surf->height}; }

// Fills the part of `rect` inside the surface (its pixels must be reachable).
void FillPixels(DXGLSurf* surf, DXGLRect rect, uint32_t colour) {
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, surf->width);
  rect.bottom = std::min(rect.bottom, surf->height);
  if (Empty(rect)) return;
  uint8_t* pixels = DXGLlockSurfRec(surf, 1);
  if (!pixels) return;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * surf->pitch) + rect.left;
    std::fill(row, row + (rect.right - rect.left), colour);
  }
}

// Blits `src` of one device surface to `dst` (the same size) of another,
// limited to the destination as the primary's clipper limits it to the window.
void BlitPixels(DXGLSurf* to, DXGLRect dst, DXGLSurf* from, DXGLRect src) {
  const DXGLRect toBounds = Bounds(to), fromBounds = Bounds(from);
  if (!DXGLclipRect(&src, &dst, &toBounds)) return;
  if (!DXGLclipRect(&dst, &src, &fromBounds)) return;
  uint8_t* out = DXGLlockSurfRec(to, 1);
  const uint8_t* in = DXGLlockSurfRec(from, 1);
  if (!out || !in) return;
  const size_t rowBytes = static_cast<size_t>(src.right - src.left) * 4;
  for (int32_t y = 0; y < src.bottom - src.top; ++y)
    std::memmove(out + static_cast<ptrdiff_t>(dst.top + y) * to->pitch + static_cast<ptrdiff_t>(dst.left) * 4,
                 in + static_cast<ptrdiff_t>(src.top + y) * from->pitch + static_cast<ptrdiff_t>(src.left) * 4, rowBytes);
}

// Limits a piece to the dirty union: the source by it (destination moving
// alike), then the destination by it (source moving alike).
bool ClipToUnion(DXGLRect* src, DXGLRect* dst, const DXGLRect* onion) {
  if (!onion) return true;
  if (!DXGLclipRect(dst, src, onion)) return false;
  return DXGLclipRect(src, dst, onion) != 0;
}

// Hands the primary surface to the platform display.
int ShowPrimary(DXGLSurf* primary) {
  const uint8_t* pixels = DXGLlockSurfRec(primary, 1);
  const bool shown = pixels && platform::GetDisplay().Present(pixels, primary->width, primary->height,
                                                              primary->pitch, VsyncFlag != 0);
  DXGLlockSurfRec(primary, 0);
  if (!shown) {
    DXGLDeviceLost = 1;
    return 0;
  }
  return 1;
}

}  // namespace

int DXGLfillRect(int slot, const DXGLRect* rect, uint32_t colour) {
  slot = DXGLmapPage(slot);
  if (!DXGLisSurf(slot)) return 0;
  DXGLSurf* surf = DXGLSurfTable[slot];
  const DXGLRect whole = Bounds(surf);
  const DXGLRect area = rect ? *rect : whole;
  if (surf->flags & (kSurfHeap | kSurfDib)) {
    if (surf->bytesPerPixel != 4) return 1;
    FillPixels(surf, area, colour);
    return 1;
  }
  // The device kind: the colour-fill blit leaves the surface unlocked.
  DXGLlockSurfRec(surf, 0);
  FillPixels(surf, area, colour);
  DXGLlockSurfRec(surf, 0);
  return 1;
}

namespace {

// Calls kernel entry 1 (with a key) or 0 with the copy routines' arguments.
int CallCopyKernel(int src, const DXGLRect* srcRect, const DXGLRect* srcClip, int dst, const DXGLRect* dstRect,
                   const DXGLRect* dstClip, uint32_t key) {
  BltUseDefaultState();
  const int32_t tone[4] = {0, 0, 0, 0};
  DXGLRect dstArg = *dstRect;  // the kernel may move it while clipping
  const BltKernel kernel = BltTablePtr[key != kNoColourKey ? 1 : 0];
  return kernel(dst, &dstArg, dstClip, nullptr, src, srcRect, srcClip, nullptr, 0, 0, 0, nullptr, tone, 0, key);
}

}  // namespace

int DXGLcopyRect(int srcSlot, const DXGLRect* srcRect, int dstSlot, const DXGLRect* dstRect, uint32_t key) {
  srcSlot = DXGLmapPage(srcSlot);
  dstSlot = DXGLmapPage(dstSlot);
  const DXGLSurf* src = DXGLgetSurf(srcSlot);
  const DXGLSurf* dst = DXGLgetSurf(dstSlot);
  if (!src || !dst || !srcRect || !dstRect) return 0;
  const DXGLRect srcBound = Bounds(src), dstBound = Bounds(dst);
  // Only decides whether anything is drawn; the kernel clips the caller's rectangles itself.
  DXGLRect s = *srcRect, d = *dstRect;
  if (!DXGLclipRect(&d, &s, &srcBound)) return 0;
  if (!DXGLclipRect(&s, &d, &dstBound)) return 0;
  return CallCopyKernel(srcSlot, srcRect, &srcBound, dstSlot, dstRect, &dstBound, key);
}

int DXGLcopy(int srcSlot, const DXGLRect* srcRect, int dstSlot, const DXGLRect* dstRect, uint32_t key) {
  srcSlot = DXGLmapPage(srcSlot);
  dstSlot = DXGLmapPage(dstSlot);
  const DXGLSurf* src = DXGLgetSurf(srcSlot);
  const DXGLSurf* dst = DXGLgetSurf(dstSlot);
  if (!src || !dst || !srcRect || !dstRect) return 0;
  // Clipped to the real surfaces rather than to the page's size, so a
  // rectangle beyond a small surface never reaches past its pixels.
  const DXGLRect srcBound = Bounds(src), dstBound = Bounds(dst);
  return CallCopyKernel(srcSlot, srcRect, &srcBound, dstSlot, dstRect, &dstBound, key);
}

int DXGLpresent(int pageIndex, const DXGLRect* rects, int count) {
  if (ForceNoDrawFlag) return 0;
  const int pageSlot = kSurfPage + (pageIndex & 1);
  if (!DXGLisSurf(kSurfPrimary) || !DXGLisSurf(pageSlot)) {
    DXGLDeviceLost = 1;
    return 0;
  }
  DXGLSurf* primary = DXGLSurfTable[kSurfPrimary];
  DXGLSurf* page = DXGLSurfTable[pageSlot];
  DXGLlockSurfRec(primary, 0);
  DXGLlockSurfRec(page, 0);

  // The primary is the client area itself, so the screen origin is (0, 0)
  // in a window as in full screen.
  const int32_t W = page->width, H = page->height;
  const int32_t sx = ScreenShake[0], sy = ScreenShake[1];
  DXGLRect unionRect{0, 0, 0, 0};
  const DXGLRect* onion = nullptr;
  if (rects && count >= 1) {
    unionRect = rects[0];
    for (int i = 1; i < count; ++i) {
      unionRect.left = std::min(unionRect.left, rects[i].left);
      unionRect.top = std::min(unionRect.top, rects[i].top);
      unionRect.right = std::max(unionRect.right, rects[i].right);
      unionRect.bottom = std::max(unionRect.bottom, rects[i].bottom);
    }
    onion = &unionRect;
  }

  bool drawn = false;
  DXGLRect S{std::max(-sx, 0), std::max(-sy, 0), W - std::max(sx, 0), H - std::max(sy, 0)};
  if (!Empty(S)) {
    DXGLRect D{std::max(sx, 0), std::max(sy, 0), 0, 0};
    D.right = D.left + (S.right - S.left);
    D.bottom = D.top + (S.bottom - S.top);
    if (!ClipToUnion(&S, &D, onion)) return 1;

    if (!DXGLisSurf(kSurfConversion)) {
      DXGLDeviceLost = 1;
      return 0;
    }
    DXGLSurf* conversion = DXGLSurfTable[kSurfConversion];
    if (conversion->width == W && conversion->height == H && conversion->bytesPerPixel == page->bytesPerPixel) {
      // The formats match: converting would copy the page unchanged, so the
      // pieces go from the page to the primary in one pass.
      BlitPixels(primary, D, page, S);
    } else {
      DXGLlockSurfRec(conversion, 0);
      // The whole page is converted every time, whatever the list.
      BlitPixels(conversion, Bounds(conversion), page, Bounds(conversion));
      BlitPixels(primary, D, conversion, S);
      DXGLlockSurfRec(conversion, 0);
    }
    drawn = true;
  }

  if (sx != 0 || sy != 0) {
    struct Strip {
      bool used;
      DXGLRect S, D;
    } strips[3] = {};
    if (sx != 0) {
      DXGLRect s{sx < 0 ? W + sx : 0, std::max(-sy, 0), sx < 0 ? W : sx, H - std::max(sy, 0)};
      if (s.top < s.bottom) {
        DXGLRect d{s.left, std::max(sy, 0), 0, 0};
        d.right = d.left + (s.right - s.left);
        d.bottom = d.top + (s.bottom - s.top);
        strips[0] = {true, s, d};
      }
    }
    if (sy != 0) {
      DXGLRect s{std::max(-sx, 0), sy < 0 ? H + sy : 0, W - std::max(sx, 0), sy < 0 ? H : sy};
      if (s.left < s.right) {
        DXGLRect d{std::max(sx, 0), s.top, 0, 0};
        d.right = d.left + (s.right - s.left);
        d.bottom = d.top + (s.bottom - s.top);
        strips[1] = {true, s, d};
      }
    }
    if (sx != 0 && sy != 0) {
      DXGLRect s{sx < 0 ? W + sx : 0, sy < 0 ? H + sy : 0, sx < 0 ? W : sx, sy < 0 ? H : sy};
      if (!Empty(s)) strips[2] = {true, s, s};
    }
    for (Strip& strip : strips) {
      if (!strip.used) continue;
      // A piece outside the dirty union ends the present; what was already
      // drawn is still shown.
      if (!ClipToUnion(&strip.S, &strip.D, onion)) return drawn ? ShowPrimary(primary) : 1;
      DXGLfillRect(kSurfPrimary, &strip.D, 0);
      drawn = true;
    }
  }
  return drawn ? ShowPrimary(primary) : 1;
}

void DXGLpresentReset() {
  ScreenShake[0] = ScreenShake[1] = 0;
  VsyncFlag = 1;
  ForceNoDrawFlag = 0;
  DXGLDeviceLost = 0;
}
