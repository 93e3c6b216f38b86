/*
 * Turns one character record into one kernel call. LayerDrawPrepare checks the record and works
 * out clip, rectangles, factor vectors and table entry without touching globals; LayerDraw runs it
 * first, copies the vectors into the shared Blt arrays, then calls the chosen kernel. Because the
 * arrays, LastDrawRect and BltCurChr are shared, one draw has to finish before the next begins.
 */
#include "graphics/layer_draw.h"

#include <cmath>
#include <cstring>

#include "graphics/character_commands.h"
#include "graphics/effect_params.h"
#include "graphics/kernels/blt_table.h"
#include "script/tasks.h"
#include "sound/movie/movie.h"

int32_t BltSrcVec[4];
int32_t BltDstVec[4];
int32_t BltToneVec[4];
DXGLRect LastDrawRect;

namespace {

// Compares the bit pattern, so a scale even one step away from 1.0 takes the scaled path.
bool IsExactlyOne(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits == 0x3F800000u;
}

// Saturates first, since converting an out-of-range float to int is undefined in C++. The upper
// test uses 2^31 because a float cannot hold INT32_MAX exactly.
int32_t ToInt32(float f) {
  if (!(f == f)) return 0;  // NaN
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);  // truncates toward zero
}

// Keeps the low 32 bits of a 64-bit sum, so extreme coordinates wrap instead of overflowing a
// signed int.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

void SetVec(int32_t* v, int32_t a, int32_t b, int32_t c, int32_t d) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
  v[3] = d;
}

// One axis of a scaled draw: source from..to and destination from..to.
void ScaledAxis(int32_t src, int32_t size, int32_t origin, int32_t pos, float s, int32_t* sLo, int32_t* sHi,
                int32_t* dLo, int32_t* dHi) {
  // A negative scale mirrors: the source runs backwards while the destination still ascends. With
  // src 10, size 4, origin 0, pos 100 and s -1, the source goes from 13 down to 9 and the
  // destination from 95 to 99. A NaN scale lands in the first branch, where its products are 0 and
  // the destination is empty.
  if (s >= 0.0f || !(s == s)) {
    *sLo = src;
    *sHi = Wrap(int64_t{src} + size);
    *dLo = Wrap(int64_t{pos} - LayerTruncMul(origin, s));
    *dHi = Wrap(int64_t{*dLo} + LayerTruncMul(size, s));
  } else {
    *sLo = Wrap(int64_t{src} + size - 1);
    *sHi = Wrap(int64_t{*sLo} - size);
    *dLo = Wrap(int64_t{LayerTruncMul(Wrap(int64_t{size} - origin), s)} + pos - 1);
    *dHi = Wrap(int64_t{*dLo} - LayerTruncMul(size, s));
  }
}

}  // namespace

int32_t LayerTruncMul(int32_t value, float scale) { return ToInt32(static_cast<float>(value) * scale); }

// On a 0 return the plan may be partly filled, so callers must not read it.
int32_t LayerDrawPrepare(int32_t dstSlot, int32_t chrNo, const DXGLRect* clip, LayerDrawPlan* plan) {
  if (chrNo < 0 || chrNo >= kChrCount) return 0;
  const ChrRec* c = ChrTable[chrNo];
  if (!c || c->shown == 0 || c->level == 0) return 0;
  const DXGLSurf* dst = DXGLgetSurf(dstSlot);
  if (!dst) return 0;
  // Numbers the tables do not hold draw nothing rather than reach past them.
  if (c->srcSurf < 0 || c->srcSurf >= kSurfSlotCount) return 0;
  if (c->clipIndex < 0 || c->clipIndex >= ClipRectCount) return 0;
  if (c->effect < 0 || c->effect > kBltSlots - 1 - kBltEffectBase) return 0;
  if (c->effect != 0 && (c->prmRec < 0 || c->prmRec > kExtPrmRecords)) return 0;

  // Destination clip: the caller's rectangle kept inside the surface, then
  // the character's clip rectangle (an empty cut is passed on as it is).
  const DXGLRect bounds{0, 0, dst->width, dst->height};
  DXGLRect k = bounds;
  if (clip) {
    k = *clip;
    DXGLRect spare = k;
    DXGLclipRect(&spare, &k, &bounds);
  }
  DXGLRect spare = k;
  DXGLclipRect(&spare, &k, &ClipRectTable[c->clipIndex]);
  plan->clip = k;

  // Builds the kernel index: 1 colour key, 4 tone, 6 blend, 8 scaling. A scaled, blended draw with
  // a colour key gives 8 + 6 + 1 = 15.
  int32_t bits = 0;
  DXGLRect& s = plan->src;
  DXGLRect& d = plan->dst;
  if (IsExactlyOne(c->scaleX) && IsExactlyOne(c->scaleY)) {
    s = {c->srcX, c->srcY, Wrap(int64_t{c->srcX} + c->srcW), Wrap(int64_t{c->srcY} + c->srcH)};
    d.left = Wrap(int64_t{c->x} - c->originX);
    d.top = Wrap(int64_t{c->y} - c->originY);
    d.right = Wrap(int64_t{d.left} + (int64_t{s.right} - s.left));
    d.bottom = Wrap(int64_t{d.top} + (int64_t{s.bottom} - s.top));
  } else {
    bits = 8;
    ScaledAxis(c->srcX, c->srcW, c->originX, c->x, c->scaleX, &s.left, &s.right, &d.left, &d.right);
    ScaledAxis(c->srcY, c->srcH, c->originY, c->y, c->scaleY, &s.top, &s.bottom, &d.top, &d.bottom);
  }

  int32_t* sv = plan->srcVec;
  int32_t* dv = plan->dstVec;
  const int32_t level = c->level;
  SetVec(sv, 255, 255, 255, 0);
  SetVec(dv, 0, 0, 0, 0);
  switch (c->blendMode) {
    case 1:
      // Source and destination weights add up to 255: level 100 gives 100 and 155. At full level
      // an unscaled draw keeps the plain kernel, while a scaled one still takes the blending
      // entry.
      if (level < 255) {
        SetVec(sv, level, level, level, level);
        const int32_t rest = Wrap(int64_t{255} - level);
        SetVec(dv, rest, rest, rest, rest);
        bits |= 6;
      } else if (bits & 8) {
        SetVec(sv, 255, 255, 255, 255);
        bits |= 6;
      }
      break;
    case 2:
      // Level 0 was turned away at the top, so this stops negative levels.
      if (level <= 0) return 0;
      SetVec(sv, level, level, level, level);
      SetVec(dv, 255, 255, 255, 255);
      bits |= 6;
      break;
    case 3:
      if (level <= 0) return 0;
      {
        // Mode 2 with the source weight negated: level 80 becomes -80.
        const int32_t neg = Wrap(-int64_t{level});
        SetVec(sv, neg, neg, neg, neg);
      }
      SetVec(dv, 255, 255, 255, 255);
      bits |= 6;
      break;
    default:
      break;
  }

  const int32_t b = c->brightness;
  int32_t* tv = plan->toneVec;
  SetVec(tv, 0, 0, 0, 0);
  // Runs after the blend choice because it scales the colour weights set there, leaving alpha
  // alone. With brightness 100, a weight of 255 becomes 100 and a tone byte of 200 adds 200 * 155
  // / 255 = 121.
  if (b != 255) {
    bits |= 4;
    for (int i = 0; i < 3; ++i) sv[i] = Wrap(int64_t{sv[i]} * b / 255);
    const uint32_t rest = 255u - static_cast<uint32_t>(b);
    for (int i = 0; i < 3; ++i) tv[i] = static_cast<int32_t>(((c->toneColour >> (8 * i)) & 0xFFu) * rest / 255u);
  }
  if (c->colourKey != kNoColourKey) bits |= 1;
  // An effect replaces the index built from bits, but its kernel still receives the geometry and
  // vectors worked out above.
  plan->entry = c->effect != 0 ? c->effect + kBltEffectBase : bits;
  return 1;
}

void LayerDraw(int32_t dstSlot, int32_t chrNo, const DXGLRect* clip) {
  LayerDrawPlan plan;
  if (!LayerDrawPrepare(dstSlot, chrNo, clip, &plan)) return;
  ChrRec* c = ChrTable[chrNo];
  std::memcpy(BltSrcVec, plan.srcVec, sizeof BltSrcVec);
  std::memcpy(BltDstVec, plan.dstVec, sizeof BltDstVec);
  std::memcpy(BltToneVec, plan.toneVec, sizeof BltToneVec);
  LastDrawRect = plan.dst;
  BltCurChr = c;

  const DXGLSurf* src = DXGLgetSurf(c->srcSurf);
  const DXGLRect srcClip{0, 0, src ? src->width : 0, src ? src->height : 0};
  int32_t prm0 = 0;
  const int32_t* prm = nullptr;
  if (c->effect != 0) {
    // The first parameter word travels by value as prm0, the rest by pointer.
    const int32_t* params = ExtPrmParamsOf(static_cast<uint32_t>(c->prmRec));
    prm0 = params[0];
    prm = params + 1;
  }
  // The kernel may move the rectangle while clipping; LastDrawRect keeps the unclipped one.
  DXGLRect d = plan.dst;
  // When the source slot belongs to a movie, its lock is held across the kernel call; a return
  // added in between would leave it locked.
  const int32_t movie = MovieFindById(c->srcSurf);
  if (movie >= 0) MovieLockEnter(movie);
  BltTablePtr[plan.entry](dstSlot, &d, &plan.clip, BltDstVec, c->srcSurf, &plan.src, src ? &srcClip : nullptr,
                          BltSrcVec, prm0, 0, 0, prm, BltToneVec, 0, c->colourKey);
  if (movie >= 0) MovieLockLeave(movie);
  BltCurChr = nullptr;
}

void LayerDrawReset() {
  std::memset(BltSrcVec, 0, sizeof BltSrcVec);
  std::memset(BltDstVec, 0, sizeof BltDstVec);
  std::memset(BltToneVec, 0, sizeof BltToneVec);
  LastDrawRect = {0, 0, 0, 0};
  BltCurChr = nullptr;
}
