// The scaled kernel (nearest-neighbour sampling in 16.16 steps, mirrored when
// the source rectangle runs backward) and the multi-draw effect.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/kernel_common.h"
#include "graphics/surface.h"
#include "graphics/tables.h"

namespace {

// The source position after i steps of a walk from BltDdaStep over 65536
// steps: the integer steps plus the carries of the fraction, in closed form
// so that steps cut off far outside the clip cost nothing.
int64_t WalkAt(const int32_t step[4], int64_t start, int64_t i) {
  const int64_t whole = step[1] < 0 ? -int64_t{step[1]} : int64_t{step[1]};
  const int64_t moved = i * whole + ((i * int64_t{step[2]}) >> 16);
  return start + (step[0] < 0 ? -moved : moved);
}

// The range [first, last) of walk indexes within [lo, hi) whose source
// position lies in [0, limit). The walk is monotonic, so that is one run.
void ValidRun(const int32_t step[4], int64_t start, int64_t lo, int64_t hi, int64_t limit, int64_t* first,
              int64_t* last) {
  auto ok = [&](int64_t i) {
    int64_t p = WalkAt(step, start, i);
    return p >= 0 && p < limit;
  };
  // Binary searches on the monotonic walk: the first index at or past the
  // start of the run, then the first past its end.
  bool rising = step[0] >= 0;
  auto before = [&](int64_t i) {  // the walk has not yet reached the surface
    int64_t p = WalkAt(step, start, i);
    return rising ? p < 0 : p >= limit;
  };
  int64_t a = lo, b = hi;
  while (a < b) {
    int64_t m = a + (b - a) / 2;
    if (before(m)) a = m + 1; else b = m;
  }
  int64_t c = a, e = hi;
  while (c < e) {
    int64_t m = c + (e - c) / 2;
    if (ok(m)) c = m + 1; else e = m;
  }
  *first = a;
  *last = c;
}

// The 32-bit ratio of the source extent to the destination extent in 16.16.
int32_t Ratio(int32_t srcLo, int32_t srcHi, int32_t dstLo, int32_t dstHi) {
  const uint32_t extent = static_cast<uint32_t>(srcHi) - static_cast<uint32_t>(srcLo);
  const int64_t scaled = static_cast<int32_t>(extent << 16);  // wraps as 32-bit arithmetic does
  return static_cast<int32_t>(scaled / (int64_t{dstHi} - dstLo));
}

}  // namespace

int32_t BltScale(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* /*dstVec*/, int32_t src,
                 const DXGLRect* srcRect, const DXGLRect* /*srcClip*/, const int32_t* /*srcVec*/,
                 int32_t /*prm0*/, int32_t, int32_t, const int32_t* /*prm*/, const int32_t* toneVec, int32_t,
                 uint32_t colourKey) {
  if (!dstRect || !srcRect) return 0;
  const DXGLRect d = *dstRect, s = *srcRect;
  if (d.right <= d.left || d.bottom <= d.top) return 1;
  BltPixels dp, sp;
  if (!BltLockPixels(dst, &dp) || !BltLockPixels(src, &sp) || !BltCurChr) return 0;

  int32_t xs[4], ys[4];
  BltDdaStep(xs, Ratio(s.left, s.right, d.left, d.right), 65536);
  BltDdaStep(ys, Ratio(s.top, s.bottom, d.top, d.bottom), 65536);

  // Destination columns and rows drawn: inside D, the clip and the surface.
  int64_t cx0 = 0, cy0 = 0, cx1 = dp.width, cy1 = dp.height;
  if (dstClip) {
    cx0 = std::max<int64_t>(cx0, dstClip->left);
    cy0 = std::max<int64_t>(cy0, dstClip->top);
    cx1 = std::min<int64_t>(cx1, dstClip->right);
    cy1 = std::min<int64_t>(cy1, dstClip->bottom);
  }
  // As walk indexes counted from D's left and top; cut-off pixels still move
  // the walk, so clipping never shifts the picture.
  int64_t i0 = std::max<int64_t>(cx0, d.left) - d.left, i1 = std::min<int64_t>(cx1, d.right) - d.left;
  int64_t j0 = std::max<int64_t>(cy0, d.top) - d.top, j1 = std::min<int64_t>(cy1, d.bottom) - d.top;
  if (i1 <= i0 || j1 <= j0) return 1;
  // Never read outside the source surface either.
  ValidRun(xs, s.left, i0, i1, sp.width, &i0, &i1);
  ValidRun(ys, s.top, j0, j1, sp.height, &j0, &j1);
  if (i1 <= i0 || j1 <= j0) return 1;

  const int n = static_cast<int>(i1 - i0);
  // The x walk is the same on every row: its source columns once per call.
  static thread_local std::vector<int32_t> cols;
  static thread_local std::vector<uint32_t> gathered;
  cols.resize(n);
  gathered.resize(n);
  for (int k = 0; k < n; ++k) cols[k] = static_cast<int32_t>(WalkAt(xs, s.left, i0 + k));

  const BltPixelState st = BltCurPixelState(toneVec, colourKey);
  const BltRowFn row = BltRowFor(st);
  const bool plainCopy = !st.keyed && st.ignoreAlpha && st.mode == 0 && !st.colourStep;
  const bool sameSurface = dp.base == sp.base;
  int64_t gatheredRow = -1;
  for (int64_t j = j0; j < j1; ++j) {
    const int64_t sy = WalkAt(ys, s.top, j);
    const int64_t dy = d.top + j;
    const uint32_t* srow = sp.Row(sy);
    uint32_t* drow = dp.Row(dy) + (d.left + i0);
    if (sameSurface && sy == dy) {
      // Reading the row being written: one pixel at a time, in order, so a
      // pixel drawn earlier is what a later one samples.
      for (int k = 0; k < n; ++k) {
        uint32_t px = srow[cols[k]];
        if (st.keyed && px == st.key) continue;
        drow[k] = BltPixel(px, drow[k], st);
      }
    } else if (plainCopy) {
      for (int k = 0; k < n; ++k) drow[k] = srow[cols[k]];
    } else {
      // Enlarged rows repeat their source row: gather it once.
      if (sy != gatheredRow || sameSurface) {
        for (int k = 0; k < n; ++k) gathered[k] = srow[cols[k]];
        gatheredRow = sy;
      }
      row(drow, gathered.data(), n, st);
    }
  }
  return 1;
}

namespace {

// Float to 32-bit integer, truncating toward zero; values out of range (and
// NaN) give the processor's "integer indefinite" 0x80000000 instead of
// undefined behaviour.
int32_t Trunc32(float f) {
  if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int kEntryFloats = 11;
constexpr int64_t kEntryBytes = 4 * kEntryFloats;

}  // namespace

int32_t BltFxMulti(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                   const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                   int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                   uint32_t colourKey) {
  if (!BltCurChr || !DXGLgetSurf(src)) return 0;
  if (!prm) return 1;
  const int32_t table = prm[0], firstEntry = prm[1], count = prm[2];
  if (count <= 0 || table < 0 || table >= kGfxTableSlots) return 1;
  const TblSlot& slot = GfxTablePool[table];
  if (!slot.block) return 1;
  DXGLRect local{};
  DXGLRect* rect = dstRect ? dstRect : &local;

  ChrRec* chr = BltCurChr;
  const ChrRec saved = *chr;
  const int32_t originX = chr->originX, originY = chr->originY;
  const int32_t srcW = chr->srcW, srcH = chr->srcH;
  // Only entries that lie wholly inside the table's block are walked: a range
  // reaching far before or past it must not cost a step per missing entry.
  const int64_t entries = int64_t{slot.byteSize} / kEntryBytes;
  const int64_t first = std::max<int64_t>(firstEntry, 0);
  const int64_t last = std::min<int64_t>(int64_t{firstEntry} + count, entries);
  for (int64_t e = first; e < last; ++e) {
    float f[kEntryFloats];
    std::memcpy(f, slot.block + e * kEntryBytes, sizeof f);
    if (std::signbit(f[0])) continue;
    const float zoom = 1.0f / 65536.0f;
    chr->x = Trunc32(f[1] * 65536.0f);
    chr->y = Trunc32(f[2] * 65536.0f);
    chr->z = Trunc32(f[3] * 65536.0f);
    chr->priority = Trunc32(f[4] * 65536.0f);
    chr->zoom = zoom;
    chr->scaleX = f[5];
    chr->scaleY = f[6];
    chr->scaleZ = f[7];
    const float px = static_cast<float>(chr->x) * zoom;
    const float py = static_cast<float>(chr->y) * zoom;
    const float sx = f[5], sy = f[6];
    if (sx == 1.0f && sy == 1.0f) {
      rect->left = WrapSub(Trunc32(px), originX);
      rect->top = WrapSub(Trunc32(py), originY);
      rect->right = WrapAdd(rect->left, srcW);
      rect->bottom = WrapAdd(rect->top, srcH);
      BltCopy(dst, rect, dstClip, dstVec, src, srcRect, srcClip, srcVec, prm0, zero1, zero2, prm, toneVec, zero3,
              colourKey);
    } else {
      rect->left = Trunc32(px - static_cast<float>(originX) * sx);
      rect->top = Trunc32(py - static_cast<float>(originY) * sy);
      rect->right = WrapAdd(rect->left, Trunc32(static_cast<float>(srcW) * sx));
      rect->bottom = WrapAdd(rect->top, Trunc32(static_cast<float>(srcH) * sy));
      BltScale(dst, rect, dstClip, dstVec, src, srcRect, srcClip, srcVec, prm0, zero1, zero2, prm, toneVec, zero3,
               colourKey);
    }
  }
  *chr = saved;
  return 1;
}
