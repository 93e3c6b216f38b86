// The strip kernel (a thick anti-aliased line of one colour) and the
// polyline that draws a table of points as a chain of strips.
#include "graphics/kernels/strip.h"

#include <cmath>
#include <cstring>

#include "graphics/kernels/rotate.h"
#include "graphics/tables.h"
#include "script/trig.h"

namespace {

// Beyond these the 32-bit fixed-point products of the strip's frame no
// longer fit; such strips are not drawn.
constexpr int32_t kMaxDelta = 2047;
constexpr int32_t kMaxWidth = 2045;
constexpr int64_t kMaxAlong = 32768;  // QL stays below it
// The extensions are bounded only through QL, so a strip may start far
// before or beyond its points; past this distance it lies off any surface.
constexpr int64_t kMaxReach = int64_t{1} << 24;

// Nearest integer of n / 65536, halves away from zero.
int32_t Round16(int64_t n) {
  const int64_t m = ((n < 0 ? -n : n) + 32768) >> 16;
  return static_cast<int32_t>(n < 0 ? -m : m);
}

int16_t Sat16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// Weight w halved as a 16-bit lane does it: (w + 1) >> 1 with the sum wrapping.
int16_t HalfWeight(int32_t w) {
  const int16_t w16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(w) + 1u));
  return static_cast<int16_t>(w16 >> 1);
}

// One channel's (c * half) >> 7 with the product kept to its low 16 bits.
int16_t Product(int c, int16_t half) {
  return static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(c * half))) >> 7);
}

// The strip's blend of colour c (weighed wc) with destination d (weighed wd)
// plus the tone, channel by channel in 16-bit lanes.
uint32_t StripPixel(uint32_t c, uint32_t d, int32_t wc, int32_t wd, const int16_t tone[4]) {
  const int16_t hc = HalfWeight(wc), hd = HalfWeight(wd);
  uint32_t out = 0;
  for (int ch = 0; ch < 4; ++ch) {
    const int cc = static_cast<int>((c >> (8 * ch)) & 0xFF), dc = static_cast<int>((d >> (8 * ch)) & 0xFF);
    const int16_t sum = Sat16(Sat16(Product(cc, hc) + Product(dc, hd)) + tone[ch]);
    out |= static_cast<uint32_t>(BltClamp8(sum)) << (8 * ch);
  }
  return out;
}

}  // namespace

int32_t BltFxStrip(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t /*src*/,
                   const DXGLRect* srcRect, const DXGLRect* /*srcClip*/, const int32_t* srcVec, int32_t /*prm0*/,
                   int32_t, int32_t, const int32_t* prm, const int32_t* toneVec, int32_t, uint32_t /*colourKey*/) {
  if (!dstRect || !srcRect) return 0;
  BltPixels dp;
  if (!BltLockPixels(dst, &dp)) return 0;
  const int32_t* p = fx::Params(prm);
  const uint32_t colour = static_cast<uint32_t>(p[0]);
  const int32_t x0 = p[1], y0 = p[2], x1 = p[3], y1 = p[4], width = p[5], ext0 = p[6], ext1 = p[7];
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  if (width <= 0) return 1;
  if (dx < -kMaxDelta || dx > kMaxDelta || dy < -kMaxDelta || dy > kMaxDelta || width > kMaxWidth) return 1;
  const int32_t len = static_cast<int32_t>(16.0 * std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  const int64_t extSum = int64_t{ext0} + ext1;
  if (len <= 0 || len + 16 * extSum <= 0) return 1;
  const int32_t spanA = 16 * (width + 2);  // QA
  if (16 * (extSum + 2) + len >= kMaxAlong) return 1;
  const int32_t spanT = static_cast<int32_t>(16 * (extSum + 2) + len);  // QL

  const int32_t fc = static_cast<int32_t>(dy * (1 << 20) / len), fs = static_cast<int32_t>(-dx * (1 << 20) / len);
  const int32_t a0 = -1 - width / 2, a1 = width / 2 + 1;
  const int64_t b0 = -int64_t{ext0} - 1, b2 = (16 * (int64_t{ext1} + 2) + len) / 16 - 1;
  if (a1 - a0 <= 0 || b2 - b0 <= 0) return 1;
  if (b0 < -kMaxReach || b0 > kMaxReach || b2 < -kMaxReach || b2 > kMaxReach) return 1;
  BltQuadCorner c[4];
  const int64_t ca[4] = {a0, a1, a0, a1}, cb[4] = {b0, b0, b2, b2};
  for (int i = 0; i < 4; ++i) {
    c[i].num = i;
    c[i].x = fx::Add(x0, Round16(int64_t{fc} * ca[i] - int64_t{fs} * cb[i]));
    c[i].y = fx::Add(y0, Round16(int64_t{fs} * ca[i] + int64_t{fc} * cb[i]));
  }
  // Top corner first, its neighbours next, the opposite corner last; then the
  // neighbours by the turn they make, so that entry 1 is the right one.
  auto after = [](const BltQuadCorner& e, const BltQuadCorner& f) { return e.y > f.y || (e.y == f.y && e.x > f.x); };
  if (after(c[0], c[1])) { std::swap(c[0], c[1]); std::swap(c[2], c[3]); }
  if (after(c[0], c[2])) { std::swap(c[0], c[2]); std::swap(c[1], c[3]); }
  if (after(c[0], c[3])) std::swap(c[0], c[3]);
  if (after(c[0], c[1])) { std::swap(c[0], c[1]); std::swap(c[2], c[3]); }
  if ((int64_t{c[2].y} - c[0].y) * (int64_t{c[1].x} - c[0].x) - (int64_t{c[1].y} - c[0].y) * (int64_t{c[2].x} - c[0].x) < 0) {
    std::swap(c[1], c[2]);
  }

  BltQuad q;
  BltQuadSetUp(&q, c, 0, spanA, spanA, 0, spanT, spanT);
  const fx::Dda dq(static_cast<int32_t>(int64_t{fc} * spanA / (a1 - a0)), 65536);
  const fx::Dda dt(static_cast<int32_t>(-(int64_t{fs} * spanT / (b2 - b0))), 65536);

  // Level and destination factor: from the draw state when there is one,
  // else from the vectors alone.
  const int32_t kd = fx::VecAt(dstVec, 0);
  int32_t lev;
  if (const ChrRec* chr = BltCurChr) {
    const int32_t k = chr->blendMode == 0 ? 255 : (chr->blendMode == 3 ? -255 : chr->level);
    lev = fx::Mul(chr->brightness, k) / 255;
  } else {
    lev = kd == 255 ? fx::VecAt(srcVec, 0) : fx::Sub(255, kd);
  }
  int16_t tone[4];
  for (int i = 0; i < 4; ++i) tone[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(fx::VecAt(toneVec, i))));
  const int32_t tEnd = static_cast<int32_t>(len + 16 * (extSum + 1));
  const int32_t rampUp = 16, fullEnd = 16 * width, rampEnd = 16 * (width + 1);

  const fx::Bounds out = fx::WriteBounds(dstClip, dp);
  if (out.Empty()) return 1;
  const int64_t r0 = std::max<int64_t>(q.top.y, out.top), r1 = std::min<int64_t>(q.bottom.y, out.bottom);
  for (int64_t y = r0; y < r1; ++y) {
    const BltQuadRow row = BltQuadRowAt(q, y);
    // Where the left edge is steep, the walk across lags the edge's fraction
    // of a pixel; the correction puts the ramp where the edge really is.
    int32_t corr = 0;
    if (row.leftUFlat && row.leftStep == 0) {
      const int32_t f = row.leftAcc >> 12;
      corr = row.leftSign * dq.sign < 0 ? f : -f;
    }
    // The row covers xl through xr; pixels left of the clip move the walk.
    const int64_t xs = std::max<int64_t>(row.xl, out.left), xe = std::min<int64_t>(int64_t{row.xr} + 1, out.right);
    if (xe <= xs) continue;
    fx::DdaWalk qw(dq, row.u, xs - row.xl), tw(dt, row.v, xs - row.xl);
    uint32_t* drow = dp.Row(y);
    for (int64_t x = xs; x < xe; ++x, qw.Step(), tw.Step()) {
      const int32_t qa = fx::Add(qw.value, corr), t = tw.value;
      int32_t cov;
      if (qa < 0 || t < 16 || t >= tEnd) cov = 0;
      else if (qa < rampUp) cov = qa * 255 / 16;
      else if (qa < fullEnd) cov = 255;
      else if (qa < rampEnd) cov = (rampEnd - qa) * 255 / 16;
      else cov = 0;
      const int32_t wc = fx::Mul(cov, lev) / 255;
      const int32_t wd = fx::Sub(255, fx::Mul(fx::Sub(255, kd), cov) / 255);
      drow[x] = StripPixel(colour, drow[x], wc, wd, tone);
    }
  }
  return 1;
}

namespace {

constexpr int64_t kPointBytes = 24;  // i32 flags, f32 x, f32 y, 12 bytes unread

// Float to 32-bit integer toward zero; out of range and NaN give 0x80000000,
// the value the processor's conversion gives.
int32_t Trunc32(float f) {
  if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

}  // namespace

int32_t BltFxPolyline(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                      const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                      int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                      uint32_t colourKey) {
  if (!dstRect || !srcRect) return 0;
  const int32_t* p = fx::Params(prm);
  const int32_t table = p[0], firstPoint = p[1], count = p[2];
  if (count <= 0) return 1;
  // A point list that is missing, or that runs past its table, draws nothing.
  if (table < 0 || table >= kGfxTableSlots) return 1;
  const TblSlot& slot = GfxTablePool[table];
  if (!slot.block || firstPoint < 0 || (int64_t{firstPoint} + count) * kPointBytes > int64_t{slot.byteSize}) return 1;

  const int32_t cosv = CosFx(p[3]), sinv = SinFx(p[3]);
  const ChrRec* chr = BltCurChr;
  const float scaleX = chr ? chr->scaleX : 1.0f, scaleY = chr ? chr->scaleY : 1.0f;
  const int32_t posX = chr ? chr->x : 0, posY = chr ? chr->y : 0;
  // The segment block the strip reads as its p1-p8; the rest stays 0.
  int32_t segment[18] = {p[4], 0, 0, 0, 0, p[5], p[6], p[7]};
  bool first = true;
  int32_t lastX = 0, lastY = 0;
  for (int64_t i = firstPoint; i < int64_t{firstPoint} + count; ++i) {
    const uint8_t* rec = slot.block + i * kPointBytes;
    int32_t flags;
    float fx0, fy0;
    std::memcpy(&flags, rec, 4);
    std::memcpy(&fx0, rec + 4, 4);
    std::memcpy(&fy0, rec + 8, 4);
    if (flags < 0) continue;
    const int32_t x = Trunc32(fx0 * scaleX), y = Trunc32(scaleY * fy0);
    const int32_t tx = fx::Add(fx::Sub(fx::Mul(x, cosv), fx::Mul(y, sinv)) >> 16, posX);
    const int32_t ty = fx::Add(fx::Add(fx::Mul(x, sinv), fx::Mul(y, cosv)) >> 16, posY);
    if (first) {
      // The first point only starts the line; its end bit is not looked at.
      first = false;
      lastX = tx;
      lastY = ty;
      continue;
    }
    segment[1] = lastX;
    segment[2] = lastY;
    segment[3] = tx;
    segment[4] = ty;
    BltTablePtr[38](dst, dstRect, dstClip, dstVec, src, srcRect, srcClip, srcVec, prm0, zero1, zero2, segment,
                    toneVec, zero3, colourKey);
    lastX = tx;
    lastY = ty;
    if (flags & 1) break;
  }
  return 1;
}
