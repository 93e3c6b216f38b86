/*
 * Runs a particle system on a table of integer records, where a record whose owner field is its
 * own number is an emitter and other used records are particles of the emitter they name. ChipStep
 * drives it: emitters move first, then one walk of the table moves particles and lets emitters
 * spawn, with the routines picked from small tables by kind fields. A spawn clones the emitter's
 * record and takes a character from its number range, and ChipProject turns the record's 3D
 * position into that character's screen place. Allocation and freeing share the table, the count
 * in use and the free hint, which must change together.
 */
#include "sim/chips.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "graphics/camera.h"
#include "graphics/character_scripts.h"
#include "graphics/effect_params.h"
#include "graphics/surface.h"
#include "script/interpreter.h"
#include "script/random.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "script/trig.h"

// At 1, a character that has been placed has its shown flag pushed on its show stack and is then
// hidden; at other values it stays as the projection left it.
int32_t ChipMode = 0;

namespace {

// Number 0 can mean none because of the unused row: ChipRecAlloc gives 0 on failure, and an owner
// of 0 marks a free row.
int32_t Chips[kChipCount + 1][kChipFields];  // row 0 unused
int32_t ChipsInUse = 0;
// The lowest free record number; kChipCount + 1 means the table is full.
int32_t ChipHint = 1;

constexpr int32_t kNoDepth = INT32_MIN;  // what ChipProject gives when no character exists

// Keeps the low 32 bits, going through unsigned types, so a sum past the range wraps round:
// INT32_MAX + 1 gives INT32_MIN.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
int32_t Add(int32_t a, int32_t b) { return Wrap(int64_t{a} + b); }
// Value times a 16.16 cosine or sine, shifted with sign.
int32_t MulFx(int32_t v, int32_t fx) { return Wrap((int64_t{v} * fx) >> 16); }
// A random term of a signed range: nothing for 0.
int32_t Jitter(int32_t range) { return range ? static_cast<int32_t>(RndNext(static_cast<uint32_t>(range))) : 0; }
// The span is taken unsigned, so lo -1536 and hi 1536 ask for 3072, and ends far apart cause no
// signed overflow.
int32_t Ranged(int32_t lo, int32_t hi) { return Add(lo, static_cast<int32_t>(RndNext(static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo)))); }

// A float to a 32-bit integer toward zero; values past the range stop at its ends.
int32_t Trunc(float v) {
  // Only NaN differs from itself; it must go first, since converting it to an integer is
  // undefined.
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2^31, so what passes this test fits the cast.
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The rotation term of one level for one axis (its byte of the mode word).
int32_t RotationTerm(int32_t radius, const int32_t* angles, uint32_t mode) {
  // Without a sine or cosine bit the axis gets nothing, not the full radius; the two lowest bits
  // are ignored.
  if (!(mode & 0xFC)) return 0;
  int32_t t = radius;
  if (mode & 0x04) t = MulFx(t, CosFx(angles[0]));
  if (mode & 0x08) t = MulFx(t, SinFx(angles[0]));
  if (mode & 0x10) t = MulFx(t, CosFx(angles[1]));
  if (mode & 0x20) t = MulFx(t, SinFx(angles[1]));
  if (mode & 0x40) t = MulFx(t, CosFx(angles[2]));
  if (mode & 0x80) t = MulFx(t, SinFx(angles[2]));
  return t;
}
// Axis 0 is the lowest byte. Mode 0x880048 gives x 0x48 (sine of angle 0 times cosine of angle 2),
// y 0 (no term) and z 0x88 (sine of angle 0 times sine of angle 2): a circle in x and z steered by
// angle 2.
uint32_t AxisByte(int32_t modeWord, int axis) { return (static_cast<uint32_t>(modeWord) >> (8 * axis)) & 0xFF; }

// Record 7 with owner 7 is an emitter, with owner 3 a particle of 3, and with owner 0 free.
bool InUse(int32_t n) { return n >= 1 && n <= kChipCount && Chips[n][kChipOwner] > 0; }
bool IsEmitter(int32_t n) { return InUse(n) && Chips[n][kChipOwner] == n; }

// The emitter of a particle, or the record itself when its owner is gone.
int32_t* EmitterOf(int32_t* p) {
  const int32_t e = p[kChipOwner];
  return InUse(e) ? Chips[e] : p;
}

// An index outside the stack restarts at 0. On a full stack the flag is not saved, but the
// character is hidden all the same.
void SaveAndHide(ChrRec* c) {
  if (c->showDepth < 0 || c->showDepth > kShowStackDepth) c->showDepth = 0;
  if (c->showDepth < kShowStackDepth) c->showStack[c->showDepth++] = c->shown;
  c->shown = 0;
  c->changed = 1;
}

// The character of a chip, or null when it no longer exists.
ChrRec* ChipChr(const int32_t* p) { return ChrSprite(p[kChipChr]); }

// The caller must know the row is in use, since the count drops without a check. Zeroing the row
// also clears its owner, which is what makes it free.
void FreeOne(int32_t n) {
  int32_t* r = Chips[n];
  // An emitter's chr is only where its last search stopped: the character
  // belongs to one of its particles, which frees it itself.
  if (r[kChipOwner] != n && r[kChipChr] >= 0 && ChrSprite(r[kChipChr])) ChrFree(r[kChipChr]);
  if (n < ChipHint) ChipHint = n;
  --ChipsInUse;
  std::memset(r, 0, sizeof Chips[n]);
}

// The picture of a picture particle: source surface and cell, added blending.
void SetPicture(ChrRec* c, int32_t chrNumber, const int32_t* p) {
  c->srcSurf = p[kChipSurface];
  const DXGLSurf* s = DXGLgetSurf(DXGLmapPage(p[kChipSurface]));
  if (s && s->cells) {
    DXGLselectCell(chrNumber, p[kChipCell], -1);
  } else if (s) {
    // Without cells the whole surface is shown about its centre: 64 by 48 gets the origin 32, 24.
    // When no surface is found the source rectangle stays as it was.
    c->srcX = 0;
    c->srcY = 0;
    c->srcW = s->width;
    c->srcH = s->height;
    c->originX = s->width / 2;
    c->originY = s->height / 2;
  }
  c->blendMode = 2;
  c->level = 255;
  c->changed = 1;
}

// Depth fade of the fading picture particles.
void DepthFade(ChrRec* c, int32_t d) {
  if (d > 65536) {
    c->shown = 0;
  } else if (d >= 49153) {
    // Depth is 16.16, so 65536 is 1.0, and the fade covers the last quarter before it: 57344 gives
    // 8192 * 255 / 16384 = 127, and 65536 gives 0.
    c->level = (65536 - d) * 255 / 16384;
  } else {
    c->level = 255;
  }
  c->changed = 1;
}

// The start shared by the particle routines: a character from the emitter's
// range, the particle's range narrowed to it. Null when none is free.
ChrRec* StartParticle(int32_t* p) {
  int32_t* e = EmitterOf(p);
  // The search runs on the emitter's record, so its place in the range is remembered there for the
  // next particle.
  const int32_t chr = ChipTakeChr(e[kChipSlot]);
  if (chr < 0) return nullptr;
  p[kChipChr] = chr;
  p[kChipChrFirst] = chr;
  // Narrows the range so that ChipProject places this character alone: with character 120 and step
  // 2 the range is 120 to 122, and its loop visits 120 only.
  p[kChipChrEnd] = Add(chr, p[kChipChrStep]);
  // No Motion has run yet, and ChipProject reads the position, not the base.
  for (int i = 0; i < 3; ++i) p[kChipPos + i] = p[kChipPosBase + i];
  return ChrTable[chr];
}

int32_t RandomAngle() { return static_cast<int32_t>(RndNext(65536)); }
// Negates in 64 bits, so even INT32_MIN has a magnitude; a speed of -8 draws like 8.
int32_t RandomUpTo(int32_t speed) { return static_cast<int32_t>(RndNext(static_cast<uint32_t>(speed < 0 ? -int64_t{speed} : speed))); }

// Declared ahead because the spawn table names it and it calls back through that table.
int32_t Spawn1(int32_t* e);
int32_t Spawn2(int32_t* p) {
  ChrRec* c = StartParticle(p);
  if (!c) return 0;
  SetPicture(c, p[kChipChr], p);
  p[kChipPosAngle + 2] = RandomAngle();
  DepthFade(c, ChipProject(p[kChipSlot]));
  if (ChipMode == 1) SaveAndHide(c);
  return 1;
}
int32_t Spawn3(int32_t* p) {
  ChrRec* c = StartParticle(p);
  if (!c) return 0;
  c->blendMode = 0;
  c->level = 255;
  const int32_t record = ExtPrmAlloc(p[kChipChr]);
  c->prmRec = record;
  c->effect = 7;
  int32_t* prm = ExtPrmRecord(static_cast<uint32_t>(record)) ? ExtPrmRecord(static_cast<uint32_t>(record))->params : nullptr;
  if (prm) {
    prm[1] = 0xFFFFF;
    prm[6] = 1;
    prm[7] = 0;
    prm[8] = 0;
  }
  const int32_t a = RandomAngle();
  p[kChipPosAngle + 2] = a;
  const int32_t speed = p[kChipVel + 1];
  // The x and z speeds are separate draws of up to an eighth of the y speed's size, turned by one
  // shared angle; a y speed of 64 gives at most 8.
  p[kChipVel + 0] = MulFx(RandomUpTo(speed) >> 3, CosFx(a));
  p[kChipVel + 2] = MulFx(RandomUpTo(speed) >> 3, SinFx(a));
  ChipProject(p[kChipSlot]);
  if (prm) {
    // All five trail points start at the projected place, so the streak has no length until
    // MoveStreak shifts them. The projection above must therefore have run.
    for (int k : {2, 4, 9, 11, 13}) prm[k] = c->x;
    for (int k : {3, 5, 10, 12, 14}) prm[k] = c->y;
  }
  c->changed = 1;
  return 1;
}
int32_t Spawn4(int32_t* p) {
  ChrRec* c = StartParticle(p);
  if (!c) return 0;
  SetPicture(c, p[kChipChr], p);
  const int32_t a = RandomAngle();
  const int32_t speed = p[kChipVel + 1];
  // Sideways speed reaches twice the size of the y speed; doubling before the shift keeps one more
  // bit of the product.
  p[kChipVel + 0] = Wrap((int64_t{RandomUpTo(speed)} * CosFx(a) * 2) >> 16);
  p[kChipVel + 2] = Wrap((int64_t{RandomUpTo(speed)} * SinFx(a) * 2) >> 16);
  p[kChipPosAngle + 2] = RandomAngle();
  // A random starting phase keeps particles born together from twinkling in step.
  p[kChipPhase] = RandomAngle();
  ChipProject(p[kChipSlot]);
  return 1;
}
int32_t SpawnNothing(int32_t*) { return 0; }
int32_t (*const kSpawnTable[5])(int32_t*) = {SpawnNothing, Spawn1, Spawn2, Spawn3, Spawn4};

// A kind outside the table counts as a failed start, which makes Spawn1 give the new record back.
int32_t CallSpawn(int32_t kind, int32_t* r) { return kind >= 0 && kind < 5 ? kSpawnTable[kind](r) : 0; }

// Clone the emitter into a new particle, place it by the spawn shape, start it.
int32_t Spawn1(int32_t* e) {
  const int32_t n = ChipRecAlloc(e[kChipOwner]);
  if (!n) return 0;
  int32_t* p = Chips[n];
  std::memcpy(p, e, sizeof Chips[n]);
  // The copy overwrote the number ChipRecAlloc stored. The owner needs no repair, since the
  // emitter's own owner field is the value wanted.
  p[kChipSlot] = n;
  // The emitter's chr is a character a live particle holds: a particle that
  // fails to start must not free it.
  p[kChipChr] = -1;
  const int32_t s = e[kChipSpawnShape];
  const int32_t* lo = &e[kChipSpawnMin];
  const int32_t* hi = &e[kChipSpawnMax];
  int32_t* b = &p[kChipPosBase];
  // Both angles are drawn whatever the shape, so each shape makes five random draws.
  const int32_t a = RandomAngle(), bAngle = RandomAngle();
  // Each hex digit of the shape stands for an axis, x lowest, and two set digits make a round
  // spread in that plane with the third axis drawn straight. 0x111 must be tested first, because
  // its low byte 0x11 would also match the x and y case. Anything else fills a box.
  if (s == 0x111) {
    const int32_t rx = Ranged(lo[0], hi[0]), ry = Ranged(lo[1], hi[1]), rz = Ranged(lo[2], hi[2]);
    b[0] = MulFx(MulFx(rx, CosFx(a)), CosFx(bAngle));
    b[1] = MulFx(ry, SinFx(a));
    b[2] = MulFx(rz, SinFx(bAngle));
  } else if ((s & 0xFF) == 0x11) {
    b[0] = MulFx(Ranged(lo[0], hi[0]), CosFx(a));
    b[1] = MulFx(Ranged(lo[1], hi[1]), SinFx(a));
    b[2] = Ranged(lo[2], hi[2]);
  } else if ((s & 0xFF0) == 0x110) {
    b[1] = MulFx(Ranged(lo[1], hi[1]), CosFx(a));
    b[2] = MulFx(Ranged(lo[2], hi[2]), SinFx(a));
    b[0] = Ranged(lo[0], hi[0]);
  } else if ((s & 0xF0F) == 0x101) {
    b[2] = MulFx(Ranged(lo[2], hi[2]), CosFx(a));
    b[0] = MulFx(Ranged(lo[0], hi[0]), SinFx(a));
    b[1] = Ranged(lo[1], hi[1]);
  } else {
    for (int i = 0; i < 3; ++i) b[i] = Ranged(lo[i], hi[i]);
  }
  // A particle without a character is dropped at once. The result is still 1: here 0 means that no
  // record was free.
  if (!CallSpawn(p[kChipInitKind], p)) ChipRecFree(n);
  return 1;
}

// Advances velocity first and then position, so a new velocity counts in the same step. The
// rotation term of the acceleration adds up in the velocity and that of the velocity in the base
// position, while that of the position is added afresh to the result. The drifts and the offset
// are read from the emitter at each step, so changing them there moves living particles; the other
// fields are the particle's own copies.
void Motion(int32_t* p) {
  const int32_t* e = EmitterOf(p);
  p[kChipVelRadius] = Add(p[kChipVelRadius], Add(p[kChipAccRadius], Jitter(p[kChipVelRadiusJitter])));
  for (int i = 0; i < 3; ++i) {
    int32_t v = Add(p[kChipVel + i], p[kChipAcc + i]);
    v = Add(v, Jitter(p[kChipVelJitter + i]));
    v = Add(v, e[kChipVelDrift + i]);
    v = Add(v, RotationTerm(p[kChipAccRadius], &p[kChipAccAngle], AxisByte(p[kChipAccMode], i)));
    p[kChipVel + i] = v;
    p[kChipVelAngle + i] = Add(p[kChipVelAngle + i], Add(p[kChipAccAngle + i], Jitter(p[kChipVelAngleJitter + i])));
  }
  p[kChipPosRadius] = Add(p[kChipPosRadius], Add(p[kChipVelRadius], Jitter(p[kChipPosRadiusJitter])));
  for (int i = 0; i < 3; ++i) {
    int32_t v = Add(p[kChipPosBase + i], p[kChipVel + i]);
    v = Add(v, Jitter(p[kChipPosJitter + i]));
    v = Add(v, e[kChipPosDrift + i]);
    v = Add(v, RotationTerm(p[kChipVelRadius], &p[kChipVelAngle], AxisByte(p[kChipVelMode], i)));
    p[kChipPosBase + i] = v;
    p[kChipPosAngle + i] = Add(p[kChipPosAngle + i], Add(p[kChipVelAngle + i], Jitter(p[kChipPosAngleJitter + i])));
  }
  // Needs a loop of its own, because a rotation term can read all three position angles, and the
  // loop above has to finish advancing them.
  for (int i = 0; i < 3; ++i) {
    p[kChipPos + i] = Add(Add(p[kChipPosBase + i], e[kChipPosOffset + i]),
                          RotationTerm(p[kChipPosRadius], &p[kChipPosAngle], AxisByte(p[kChipPosMode], i)));
  }
}

void MaybeTurn(int32_t* p) {
  // About one step in 100 picks a new heading; with velocity mode 0x880048 this angle sets the
  // direction in x and z.
  if (RndNext(100) == 0) p[kChipVelAngle + 2] = RandomAngle();
}

// The box check that ends every particle move: 1 while it lives.
int32_t BoxCheck(int32_t* p, ChrRec* c) {
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    // Tests the base position, so neither the emitter's offset nor the position's rotation term
    // can end a particle. The box holds a low and a high bound for each axis in turn.
    const int32_t v = p[kChipPosBase + i];
    if (v < p[kChipPosBox + 2 * i] || v > p[kChipPosBox + 2 * i + 1]) inside = false;
  }
  if (!inside) {
    // This frees the character too, so c must not be used afterwards.
    ChipRecFree(p[kChipSlot]);
    return 0;
  }
  // Leaving the screen box only hides the character; the record lives on, and a later projection
  // can show it again.
  if (c->x < p[kChipScreenBox] || c->x > p[kChipScreenBox + 1] || c->y < p[kChipScreenBox + 2] ||
      c->y > p[kChipScreenBox + 3]) {
    c->shown = 0;
    c->changed = 1;
  }
  if (ChipMode == 1) SaveAndHide(c);
  return 1;
}

int32_t MoveNothing(int32_t*) { return 0; }
// Treats the emitter as a camera circling a target: the base position is the target, the position
// radius the distance, and angles 0 and 1 the pitch and turn. Lengths are in 1/256 units, so with
// both angles 0 a radius of 2560 puts the camera 10 units along z. If several emitters do this,
// the highest numbered one has the last word in a step.
int32_t MoveCamera(int32_t* e) {
  const int32_t p = e[kChipPosAngle], w = e[kChipPosAngle + 1], d = e[kChipPosRadius];
  const float tx = e[kChipPosBase] / 256.0f, ty = e[kChipPosBase + 1] / 256.0f, tz = e[kChipPosBase + 2] / 256.0f;
  // Two 16.16 factors give 32 fraction bits, up to 2^32; times a 32-bit distance that can pass 64
  // bits, hence the wider type and the shift by 32.
  const __int128 cs = static_cast<__int128>(int64_t{CosFx(p)} * SinFx(w));
  const __int128 cc = static_cast<__int128>(int64_t{CosFx(w)} * CosFx(p));
  const int32_t ox = Wrap(static_cast<int64_t>((cs * d) >> 32));
  const int32_t oy = Wrap((int64_t{d} * SinFx(p)) >> 16);
  const int32_t oz = Wrap(static_cast<int64_t>((cc * d) >> 32));
  constexpr float kTurn = 6.28318530717958647692f / 65536.0f;
  DXGLsetCamera(tx + ox / 256.0f, ty + oy / 256.0f, tz + oz / 256.0f, d / 256.0f, e[kChipPosAngle] * kTurn,
                e[kChipPosAngle + 1] * kTurn, e[kChipPosAngle + 2] * kTurn);
  return 1;
}
int32_t MovePicture(int32_t* p) {
  ChrRec* c = ChipChr(p);
  // The character was freed elsewhere, so the record has nothing left to show and goes too.
  if (!c) return ChipRecFree(p[kChipSlot]), 0;
  Motion(p);
  MaybeTurn(p);
  DepthFade(c, ChipProject(p[kChipSlot]));
  if (ChipMode == 1) SaveAndHide(c);
  return BoxCheck(p, c);
}
int32_t MoveStreak(int32_t* p) {
  ChrRec* c = ChipChr(p);
  if (!c) return ChipRecFree(p[kChipSlot]), 0;
  Motion(p);
  ChipProject(p[kChipSlot]);
  if (ExtPrmRec* r = ExtPrmRecord(static_cast<uint32_t>(c->prmRec))) {
    int32_t* q = r->params;
    // Shifts the trail one point per step, oldest first so that nothing is overwritten before it
    // is copied: 4 and 5 go to 13 and 14, then 11 and 12, then 9 and 10, and end in 2 and 3. The
    // new screen place enters at 4 and 5.
    q[2] = q[9], q[3] = q[10];
    q[9] = q[11], q[10] = q[12];
    q[11] = q[13], q[12] = q[14];
    q[13] = q[4], q[14] = q[5];
    q[4] = c->x, q[5] = c->y;
  }
  return BoxCheck(p, c);
}
int32_t MoveTwinkle(int32_t* p) {
  ChrRec* c = ChipChr(p);
  if (!c) return ChipRecFree(p[kChipSlot]), 0;
  Motion(p);
  MaybeTurn(p);
  ChipProject(p[kChipSlot]);
  // Steps of up to 512 in a cycle of 65536 make one twinkle last about 256 steps.
  p[kChipPhase] = Add(p[kChipPhase], static_cast<int32_t>(RndNext(512)));
  // The shift by 9 brings the 16.16 sine to about 128 either way, around a middle level of 127: a
  // sine of 32768 gives 64 + 127 = 191.
  c->level = static_cast<int16_t>(static_cast<uint16_t>(SinFx(p[kChipPhase]) >> 9)) + 127;
  c->changed = 1;
  return BoxCheck(p, c);
}
int32_t (*const kMoveTable[5])(int32_t*) = {MoveNothing, MoveCamera, MovePicture, MoveStreak, MoveTwinkle};

int32_t CallMove(int32_t kind, int32_t* r) { return kind >= 0 && kind < 5 ? kMoveTable[kind](r) : 0; }

struct Preset {
  int32_t spawnCount, limit, initKind, moveKind, zAtMinus1;
  int32_t posBox[6];
  int32_t spawnMin[3], spawnMax[3];
  int32_t posRadius, velMode, velY, velRadius, posJitterY, angle;
};
// Indexed by the preset number of ChipAlloc. Positions are in 1/256 units, so a box side of 4608
// lies 18 units from the centre.
constexpr Preset kPresets[3] = {
    {2, 250, 2, 2, 95, {-4608, 4608, -4608, 1536, -4608, 4608}, {0, -1536, 0}, {3072, -1536, 3072}, 768, 0x880048, 6, 4, 6, 256},
    {32, 100, 3, 3, 90, {-1536, 1536, -4608, 1536, -1536, 1536}, {0, -1536, 0}, {1536, -1536, 1536}, 0, 0, 64, 0, 0, 0},
    {2, 400, 4, 4, 90, {-4608, 4608, -4608, 1536, -4608, 4608}, {0, 1536, 0}, {1536, 1536, 1536}, 768, 0x880048, -8, 4, 4, 256},
};

// Relies on the row being freshly zeroed by ChipRecAlloc: fields not set here, such as the spawn
// timer, must start at 0. Spawn1 copies all of it into each particle.
void FillPreset(int32_t* r, const Preset& p) {
  r[kChipSpawnKind] = 1;
  r[kChipSpawnPeriod] = 1;
  r[kChipSpawnCount] = p.spawnCount;
  r[kChipLimit] = p.limit;
  r[kChipInitKind] = p.initKind;
  r[kChipEmitterMoveKind] = 1;
  r[kChipMoveKind] = p.moveKind;
  r[kChipZAt0] = 70;
  r[kChipZAtPlus1] = 45;
  r[kChipZAtMinus1] = p.zAtMinus1;
  // An 800 by 600 screen with a margin of a fifth on each side, as left, right, top, bottom.
  const int32_t screen[4] = {-160, 960, -120, 720};
  std::memcpy(&r[kChipScreenBox], screen, sizeof screen);
  std::memcpy(&r[kChipPosBox], p.posBox, sizeof p.posBox);
  r[kChipSpawnShape] = 0x101;
  std::memcpy(&r[kChipSpawnMin], p.spawnMin, sizeof p.spawnMin);
  std::memcpy(&r[kChipSpawnMax], p.spawnMax, sizeof p.spawnMax);
  r[kChipPosRadius] = p.posRadius;
  r[kChipVelMode] = p.velMode;
  r[kChipVel + 1] = p.velY;
  r[kChipVelRadius] = p.velRadius;
  r[kChipPosJitter + 1] = p.posJitterY;
  // The same value is both a steady change of velocity angle 0 and the range of its random extra;
  // 256 is 1/256 of a turn per step.
  r[kChipAccAngle] = p.angle;
  r[kChipVelAngleJitter] = p.angle;
}

// Writes the lowest byte first by shifting, so the stored form does not depend on the machine's
// byte order.
void PutWord(uint8_t* out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  out[0] = static_cast<uint8_t>(u);
  out[1] = static_cast<uint8_t>(u >> 8);
  out[2] = static_cast<uint8_t>(u >> 16);
  out[3] = static_cast<uint8_t>(u >> 24);
}
int32_t GetWord(const uint8_t* in) {
  return static_cast<int32_t>(uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24);
}

}  // namespace

// Free rows are returned as well; their owner field is 0.
int32_t* ChipRecord(int32_t n) { return n >= 1 && n <= kChipCount ? Chips[n] : nullptr; }
int32_t ChipInUse() { return ChipsInUse; }
int32_t ChipFreeHint() { return ChipHint; }

// Owner 0 makes the record an emitter that owns itself. Gives 0 when the table is full.
int32_t ChipRecAlloc(int32_t owner) {
  if (ChipHint < 1 || ChipHint > kChipCount) return 0;
  const int32_t n = ChipHint;
  int32_t* r = Chips[n];
  std::memset(r, 0, sizeof Chips[n]);
  r[kChipSlot] = n;
  r[kChipOwner] = owner ? owner : n;
  r[kChipChr] = -1;
  ++ChipsInUse;
  // The search can start above n, since n was the lowest free row: with 1, 2 and 4 in use, 3 is
  // taken and the hint moves to 5.
  int32_t next = n + 1;
  while (next <= kChipCount && Chips[next][kChipOwner] >= 1) ++next;
  ChipHint = next;
  return n;
}

// Number 0 frees every record, an emitter takes its particles with it, and a particle goes alone.
// Gives 1 if anything was freed.
int32_t ChipRecFree(int32_t n) {
  if (n < 0 || n > kChipCount) return 0;
  int32_t freed = 0;
  if (n == 0 || IsEmitter(n)) {
    for (int32_t i = 1; i <= kChipCount; ++i) {
      // Compares with n and not with the emitter's row, which is zeroed during this loop while
      // particles above it are still to be found.
      if (Chips[i][kChipOwner] < 1 || (n != 0 && Chips[i][kChipOwner] != n)) continue;
      FreeOne(i);
      freed = 1;
    }
    return freed;
  }
  if (!InUse(n)) return 0;
  FreeOne(n);
  return 1;
}

int32_t ChipTakeChr(int32_t n) {
  if (!InUse(n)) return -1;
  int32_t* r = Chips[n];
  const int32_t first = r[kChipChrFirst], step = r[kChipChrStep], end = r[kChipChrEnd];
  // Resumes at the number taken last, which may be free again; a new emitter holds -1 and so
  // starts at the first.
  const int32_t start = r[kChipChr] < first ? first : r[kChipChr];
  int32_t c = start;
  // Bounded by the table: a range of more numbers than characters has none left.
  for (int tries = 0; tries <= kChrCount; ++tries) {
    if (c >= 0 && c < kChrMain && !ChrTable[c]) {
      if (!ChrAlloc(c)) return -1;
      r[kChipChr] = c;
      return c;
    }
    if (step < 1) return -1;  // a range that does not advance has only its start
    c = Add(c, step);
    // Wraps at the end of the range, and also when the addition itself wrapped below it. With
    // first 100, step 2, end 106 and last 104, the order is 104, 100, 102, and coming back to 104
    // gives up.
    if (c >= end || c < first) c = first;
    if (c == start) return -1;
  }
  return -1;
}

int32_t ChipProject(int32_t n) {
  if (!InUse(n)) return kNoDepth;
  const int32_t* p = Chips[n];
  const CameraState* cam = DXGLgetCamera();
  int32_t depth = kNoDepth;
  const int32_t step = p[kChipChrStep];
  // The 64-bit counter cannot overflow near the end of the range, and a step below 1 jumps far
  // past it, so only the first number is visited.
  for (int64_t c = p[kChipChrFirst]; c < p[kChipChrEnd]; c += step < 1 ? int64_t{1} << 40 : step) {
    ChrRec* chr = ChrSprite(static_cast<int32_t>(c));
    if (!chr) continue;
    const Vector4 v = {p[kChipPos] / 256.0f, p[kChipPos + 1] / 256.0f, p[kChipPos + 2] / 256.0f, 1.0f};
    Vector4 eye, q, q1;
    Vec4Transform(&eye, &v, &cam->view);
    Vec4TransformNormalize(&q, &eye, &cam->projection);
    // A point one unit aside at the same eye depth shows how wide a unit appears there. With a
    // viewport origin of 0, a width of 80 pixels and a size of 65536, the scale is 80 / 800 = 0.1.
    const Vector4 unit = {1.0f, 0.0f, eye.z, 1.0f};
    Vec4TransformNormalize(&q1, &unit, &cam->projection);
    const float sx = cam->viewportOrigin[0] + cam->scaleX * q.x * 800.0f;
    const float sy = cam->viewportOrigin[1] + cam->scaleY * q.y * 600.0f;
    const float s = (cam->scaleX * q1.x * 800.0f + cam->viewportOrigin[0]) * p[kChipSize] / (800.0f * 65536.0f);
    if (q.z >= -1.0f && q.z <= 1.0f) {
      chr->x = Trunc(sx + 400.0f);
      chr->y = Trunc(sy + 300.0f);
      const int32_t z0 = p[kChipZAt0];
      // Runs from the middle value towards one of the two ends by depth. With 70, 45 and 95, a
      // depth of 0.5 gives 70 - 12 = 58 and -0.5 gives 70 + 12 = 82.
      chr->z = q.z >= 0 ? Add(z0, Trunc(static_cast<float>(p[kChipZAtPlus1] - int64_t{z0}) * q.z))
                        : Wrap(int64_t{z0} - Trunc(static_cast<float>(p[kChipZAtMinus1] - int64_t{z0}) * q.z));
      chr->scaleX = chr->scaleY = s;
      chr->shown = 1;
    } else {
      chr->shown = 0;
    }
    chr->changed = 1;
    if (ChipMode == 1) SaveAndHide(chr);
    // The first existing character decides the result, even when it lies outside the visible
    // range: DepthFade needs values above 65536 to hide it.
    if (depth == kNoDepth) depth = Trunc(q.z * 65536.0f);
  }
  return depth;
}

void ChipResetView() {
  DXGLsetViewport(0.0f, 0.0f, 1.0f, 1.0f, 5000.0f);
  DXGLsetFov(1.0f);
}

void ChipStep() {
  if (ChipsInUse == 0) return;
  // Emitters go first, so that a camera they move is in place before any particle is projected in
  // this step.
  for (int32_t n = 1; n <= kChipCount; ++n)
    if (Chips[n][kChipOwner] == n) CallMove(Chips[n][kChipEmitterMoveKind], Chips[n]);
  // Spawning happens during this walk, so a new particle numbered above its emitter also moves in
  // this step, while one in a lower row waits for the next.
  for (int32_t n = 1; n <= kChipCount; ++n) {
    int32_t* r = Chips[n];
    if (r[kChipOwner] < 1) continue;
    if (r[kChipOwner] != n) {
      CallMove(r[kChipMoveKind], r);
      continue;
    }
    if (r[kChipSpawnTimer] < r[kChipSpawnPeriod]) ++r[kChipSpawnTimer];
    // A period of 3 spawns on every third step; 1 or less spawns on each step.
    if (r[kChipSpawnTimer] >= r[kChipSpawnPeriod]) {
      const int32_t count = r[kChipSpawnCount];
      // Checks the emitter again before each spawn, so the loop ends if the record stops being
      // one.
      for (int32_t i = 0; i < count && IsEmitter(n); ++i) CallSpawn(r[kChipSpawnKind], r);
      r[kChipSpawnTimer] = 0;
    }
  }
}

void ChipRecEncode(const int32_t fields[kChipFields], uint8_t out[kChipRecBytes]) {
  for (int i = 0; i < kChipFields; ++i) PutWord(out + 4 * i, fields[i]);
}
void ChipRecDecode(const uint8_t in[kChipRecBytes], int32_t fields[kChipFields]) {
  for (int i = 0; i < kChipFields; ++i) fields[i] = GetWord(in + 4 * i);
}

int32_t ChipFirstEmitter() {
  for (int32_t n = 1; n <= kChipCount; ++n)
    if (Chips[n][kChipOwner] == n) return n;
  return 0;
}

// Stores the lowest numbered emitter alone, without its particles; zeros stand for no emitter.
int32_t ChipSnapshotWrite(uint8_t* out, size_t size) {
  if (!out || size < kChipRecBytes) return 0;
  const int32_t e = ChipFirstEmitter();
  if (e) {
    ChipRecEncode(Chips[e], out);
  } else {
    std::memset(out, 0, kChipRecBytes);
  }
  return 1;
}

// Gives 1 when an emitter was restored, 0 for a block without one, and -1 for a wrong size or a
// full table. Emitters already present stay.
int32_t ChipSnapshotRestore(const uint8_t* in, size_t size) {
  if (!in || size != kChipRecBytes) return -1;
  int32_t words[kChipFields];
  ChipRecDecode(in, words);
  // A block of zeros is a page without an emitter: only an owner in use makes one.
  if (words[kChipOwner] < 1) return 0;
  const int32_t n = ChipRecAlloc(0);
  if (!n) return -1;
  std::memcpy(Chips[n], words, sizeof words);
  // The stored number may be taken by now, so the record gets the number of its new row.
  Chips[n][kChipSlot] = n;
  Chips[n][kChipOwner] = n;
  ChipResetView();
  // A damaged limit word must not hold the load up for ever.
  const int32_t steps = words[kChipLimit] > kChipCount ? kChipCount : words[kChipLimit];
  // Regrows the particles by running the simulation: a limit of 250 means 250 steps, and 0 or less
  // none. Other emitters in the table advance as well.
  for (int32_t i = 0; i < steps; ++i) ChipStep();
  return 1;
}

void ChipSnapStore(uint8_t* out) { ChipSnapshotWrite(out, kChipRecBytes); }
// Any 102 words are a record the scripts could have set up with ChipPrm.
int ChipSnapCheck(const uint8_t* in) { return in ? 1 : 0; }
void ChipSnapLoad(const uint8_t* in) { ChipSnapshotRestore(in, kChipRecBytes); }

ArgCursor* ChipModeRun(ArgCursor* cursor) {
  int32_t mode = 0;
  cursor = VMgetArgs(cursor, &mode);
  // The guard comes after the arguments are read, so the returned cursor is past them even when
  // the command does nothing. The commands below keep the same order.
  if (VMSeekGuard()) return cursor;
  ChipMode = mode;
  return cursor;
}

ArgCursor* ChipAllocRun(ArgCursor* cursor) {
  int32_t reg = -1, preset = -1, chrFirst = 0, chrStep = 0, chrEnd = 0, surface = 0, size = 0;
  cursor = VMgetArgs(cursor, &reg, &preset, &chrFirst, &chrStep, &chrEnd, &surface, &size);
  if (VMSeekGuard()) return cursor;
  const int32_t n = ChipRecAlloc(0);
  if (!n) std::fprintf(stderr, "ChipAlloc: all %d chips are in use; no emitter was made\n", kChipCount);
  // Another preset number leaves a blank emitter that spawns nothing until ChipPrm fills its
  // fields; the character range, surface and size given here are then not stored.
  if (n && preset >= 0 && preset <= 2) {
    int32_t* r = Chips[n];
    FillPreset(r, kPresets[preset]);
    r[kChipChrFirst] = chrFirst;
    r[kChipChrStep] = chrStep;
    r[kChipChrEnd] = chrEnd;
    r[kChipSurface] = surface;
    r[kChipSize] = size;
    ChipResetView();
  }
  // Written on failure too, so the script finds 0 when no emitter was made.
  if (reg >= 0)
    if (int32_t* out = RegSlot(reg)) *out = n;
  return cursor;
}

ArgCursor* ChipPrmRun(ArgCursor* cursor) {
  int32_t chip = 0, field = -1, value = 0, op = 0;
  cursor = VMgetArgs(cursor, &chip, &field, &value, &op);
  if (VMSeekGuard()) return cursor;
  // Number 0 and free records are ignored, so the 0 from a failed ChipAlloc changes nothing here.
  if (!InUse(chip) || field < 0 || field >= kChipFields) return cursor;
  RegFieldOp(&Chips[chip][field], value, op);
  return cursor;
}

ArgCursor* ChipDelRun(ArgCursor* cursor) {
  int32_t chip = -1;
  cursor = VMgetArgs(cursor, &chip);
  if (VMSeekGuard()) return cursor;
  ChipRecFree(chip);
  return cursor;
}

ArgCursor* ChipUpdateRun(ArgCursor* cursor) {
  int32_t n = 0;
  cursor = VMgetArgs(cursor, &n);
  if (VMSeekGuard()) return cursor;
  // Runs all the steps within one command; 0 or a negative number runs none.
  for (int32_t i = 0; i < n; ++i) ChipStep();
  return cursor;
}

void ChipBindCommands() {
  CmdBindRun("ChipMode", ChipModeRun);
  CmdBindRun("ChipAlloc", ChipAllocRun);
  CmdBindRun("ChipPrm", ChipPrmRun);
  CmdBindRun("ChipDel", ChipDelRun);
  CmdBindRun("ChipUpdate", ChipUpdateRun);
}

void ChipReset() {
  // Forgets the records without freeing the characters they hold, unlike ChipRecFree(0).
  std::memset(Chips, 0, sizeof Chips);
  ChipsInUse = 0;
  ChipHint = 1;
  ChipMode = 0;
}
