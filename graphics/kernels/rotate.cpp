// The rotation kernel: the destination rectangle turned about the pivot,
// scanned row by row, each pixel taking the nearest source pixel of a walk
// along the left boundary and across the row.
#include "graphics/kernels/rotate.h"

#include <algorithm>
#include <vector>

#include "graphics/kernels/blend_row.h"
#include "script/trig.h"

void BltQuadSetUp(BltQuad* q, const BltQuadCorner c[4], int32_t uLow, int32_t uHigh, int32_t uSpan, int32_t vLow,
                  int32_t vHigh, int32_t vSpan) {
  q->top = c[0];
  q->right = c[1];
  q->left = c[2];
  q->bottom = c[3];
  const BltQuadCorner &t = q->top, &r = q->right, &l = q->left, &b = q->bottom;
  q->xr0 = r.y == t.y ? r.x : t.x;
  const int32_t upperRows = fx::Sub(l.y, t.y), lowerRows = fx::Add(fx::Sub(b.y, l.y), 1);
  q->upLeft = fx::Dda(fx::Sub(l.x, t.x), upperRows);
  q->lowLeft = fx::Dda(fx::Sub(b.x, l.x), lowerRows);
  q->upRight = fx::Dda(fx::Sub(r.x, t.x), fx::Sub(r.y, t.y));
  q->lowRight = fx::Dda(fx::Sub(b.x, r.x), fx::Add(fx::Sub(b.y, r.y), 1));
  // T's corner of the box is where the walk starts; it runs away from it.
  const bool uFromHigh = (t.num & 1) != 0, vFromHigh = (t.num & 2) != 0;
  q->u0 = uFromHigh ? uHigh : uLow;
  q->v0 = vFromHigh ? vHigh : vLow;
  const int32_t uMove = uFromHigh ? fx::Neg(uSpan) : uSpan, vMove = vFromHigh ? fx::Neg(vSpan) : vSpan;
  // When R is T's neighbour along the top or bottom edge, the left boundary
  // first runs down the side edge (v changes), then along the far edge (u).
  const bool upperAlongV = r.num == (t.num ^ 1);
  q->upU = q->upV = q->lowU = q->lowV = fx::Dda();
  if (upperAlongV) {
    q->upV = fx::Dda(vMove, upperRows);
    q->lowU = fx::Dda(uMove, lowerRows);
  } else {
    q->upU = fx::Dda(uMove, upperRows);
    q->lowV = fx::Dda(vMove, lowerRows);
  }
}

BltQuadRow BltQuadRowAt(const BltQuad& q, int64_t y) {
  BltQuadRow row;
  // Each part takes one step per row after the row it starts on; the switch
  // to the lower part happens on the middle corner's row, before its step.
  const int64_t kUpLeft = std::min<int64_t>(y, q.left.y) - q.top.y;
  row.xl = q.upLeft.At(q.top.x, kUpLeft);
  row.u = q.upU.At(q.u0, kUpLeft);
  row.v = q.upV.At(q.v0, kUpLeft);
  const fx::Dda* leftX = &q.upLeft;
  const fx::Dda* leftU = &q.upU;
  int32_t acc = q.upLeft.AccAt(kUpLeft);
  if (y > q.left.y) {
    const int64_t k = y - q.left.y;
    row.xl = q.lowLeft.At(row.xl, k);
    row.u = q.lowU.At(row.u, k);
    row.v = q.lowV.At(row.v, k);
    leftX = &q.lowLeft;
    leftU = &q.lowU;
    acc = q.lowLeft.AccAt(k);
  }
  row.xr = q.upRight.At(q.xr0, std::min<int64_t>(y, q.right.y) - q.top.y);
  if (y > q.right.y) row.xr = q.lowRight.At(row.xr, y - q.right.y);
  row.leftUFlat = leftU->Zero();
  row.leftSign = leftX->sign;
  row.leftStep = leftX->step;
  row.leftAcc = acc;
  return row;
}

int32_t BltFxRotate(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* /*dstVec*/, int32_t src,
                    const DXGLRect* srcRect, const DXGLRect* /*srcClip*/, const int32_t* /*srcVec*/,
                    int32_t /*prm0*/, int32_t, int32_t, const int32_t* prm, const int32_t* toneVec, int32_t,
                    uint32_t colourKey) {
  if (!dstRect || !srcRect) return 0;
  const DXGLRect d = *dstRect, s = *srcRect;
  if (d.left == d.right || d.top == d.bottom) return 1;
  BltPixels sp, dp;
  if (!BltLockPixels(src, &sp) || !BltLockPixels(dst, &dp) || !BltCurChr) return 0;
  const BltPixelState st = BltCurPixelState(toneVec, colourKey);
  const int32_t* p = fx::Params(prm);

  const int32_t w = fx::Sub(d.right, d.left), h = fx::Sub(d.bottom, d.top);
  const int32_t sw = fx::Sub(s.right, s.left), sh = fx::Sub(s.bottom, s.top);
  // A source rectangle without width or height holds no pixel to sample.
  if (sw == 0 || sh == 0) return 1;
  const int32_t cosv = CosFx(p[0]), sinv = SinFx(p[0]);
  const int32_t px = fx::Div(fx::Mul(p[1], w), sw), py = fx::Div(fx::Mul(p[2], h), sh);

  BltQuadCorner c[4];
  const int32_t offX[4] = {fx::Neg(px), fx::Sub(w, px), fx::Neg(px), fx::Sub(w, px)};
  const int32_t offY[4] = {fx::Neg(py), fx::Neg(py), fx::Sub(h, py), fx::Sub(h, py)};
  for (int i = 0; i < 4; ++i) {
    const int64_t x = offX[i], y = offY[i];
    c[i].num = i;
    c[i].x = fx::Add(fx::Add(d.left, px), fx::Low32((x * cosv - y * sinv) / 65536));
    c[i].y = fx::Add(fx::Add(d.top, py), fx::Low32((x * sinv + y * cosv) / 65536));
  }
  // Selection sort by y, ties by x; then the middle pair by x alone.
  for (int i = 0; i < 3; ++i) {
    int best = i;
    for (int j = i + 1; j < 4; ++j) {
      if (c[j].y < c[best].y || (c[j].y == c[best].y && c[j].x < c[best].x)) best = j;
    }
    std::swap(c[i], c[best]);
  }
  if (c[2].x > c[1].x) std::swap(c[1], c[2]);

  BltQuad q;
  BltQuadSetUp(&q, c, s.left, fx::Sub(s.right, 1), sw, s.top, fx::Sub(s.bottom, 1), sh);
  const fx::Dda du(fx::Low32(int64_t{sw} * cosv / w), 65536);
  const fx::Dda dv(fx::Neg(fx::Low32(int64_t{sh} * sinv / h)), 65536);

  const fx::Bounds out = fx::WriteBounds(dstClip, dp);
  if (out.Empty()) return 1;
  // Samples come from inside the source rectangle and the source surface.
  const int64_t ul = std::max<int64_t>(s.left, 0), ur = std::min<int64_t>(s.right, sp.width);
  const int64_t vt = std::max<int64_t>(s.top, 0), vb = std::min<int64_t>(s.bottom, sp.height);
  if (ur <= ul || vb <= vt) return 1;

  const int64_t y0 = std::max<int64_t>(q.top.y, out.top), y1 = std::min<int64_t>(q.bottom.y, out.bottom);
  const BltRowFn rowFn = BltRowFor(st);
  const bool sameSurface = dp.base == sp.base;
  static thread_local std::vector<uint32_t> samples;
  if (samples.size() < static_cast<size_t>(dp.width)) samples.resize(dp.width);
  for (int64_t y = y0; y < y1; ++y) {
    const BltQuadRow row = BltQuadRowAt(q, y);
    const int64_t x0 = std::max<int64_t>(row.xl, out.left), x1 = std::min<int64_t>(row.xr, out.right);
    if (x1 <= x0) continue;
    // Pixels left of the clip still move the walk.
    fx::DdaWalk u(du, row.u, x0 - row.xl), v(dv, row.v, x0 - row.xl);
    uint32_t* drow = dp.Row(y);
    // u and v are monotonic across the row, so the pixels that find a
    // source pixel are one run.
    int64_t first = -1;
    int n = 0;
    for (int64_t x = x0; x < x1; ++x, u.Step(), v.Step()) {
      if (static_cast<uint64_t>(u.value - ul) >= static_cast<uint64_t>(ur - ul) ||
          static_cast<uint64_t>(v.value - vt) >= static_cast<uint64_t>(vb - vt)) {
        if (n > 0) break;
        continue;
      }
      const uint32_t px = sp.Row(v.value)[u.value];
      if (sameSurface) {
        // Reading the surface being written: in order, one pixel at a time.
        if (!(st.keyed && px == st.key)) drow[x] = BltPixel(px, drow[x], st);
        ++n;
        continue;
      }
      if (n == 0) first = x;
      samples[n++] = px;
    }
    if (!sameSurface && n > 0) rowFn(drow + first, samples.data(), n, st);
  }
  return 1;
}
