/*
 * Binds slot numbers to drawing kernels and holds the global state that those kernels share. A
 * caller picks a kernel through BltTablePtr after pointing BltCurChr at a record, or after
 * BltUseDefaultState has pointed it at the shared default. The kernels then read their draw state
 * through that pointer instead of receiving it as an argument. BltInit and BltReset also choose
 * the SIMD form of the row loops, and BltDdaStep prepares the steppers used for fixed-point walks.
 */
#include "graphics/kernels/blt_table.h"

#include <cpuid.h>

#include <cstring>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/fill.h"
#include "graphics/kernels/halfsize.h"
#include "graphics/kernels/hblur.h"
#include "graphics/kernels/lookup_table.h"
#include "graphics/kernels/mask.h"
#include "graphics/kernels/mesh_warp.h"
#include "graphics/kernels/mosaic.h"
#include "graphics/kernels/number_glyph.h"
#include "graphics/kernels/raster_shift.h"
#include "graphics/kernels/rotate.h"
#include "graphics/kernels/scatter.h"
#include "graphics/kernels/strip.h"
#include "graphics/kernels/wave.h"

namespace {

// Fields not named here stay zero from the braces, blend mode and tone colour included.
// BltUseDefaultState repeats these values, so change both together.
constexpr ChrRec DefaultState() {
  ChrRec r{};
  r.drawBits = 0x10003;
  r.brightness = 255;
  r.level = 255;
  return r;
}

}  // namespace

// The field number counts 4-byte words, so field 10 is bytes 40 to 43. There is no range check,
// and memcpy lets a word be read as either type without breaking aliasing rules.
int32_t BltChrInt(const ChrRec* chr, int field) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(chr) + 4 * field, 4);
  return v;
}
float BltChrFloat(const ChrRec* chr, int field) {
  float v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(chr) + 4 * field, 4);
  return v;
}
void BltChrSetInt(ChrRec* chr, int field, int32_t value) {
  std::memcpy(reinterpret_cast<uint8_t*>(chr) + 4 * field, &value, 4);
}
void BltChrSetFloat(ChrRec* chr, int field, float value) {
  std::memcpy(reinterpret_cast<uint8_t*>(chr) + 4 * field, &value, 4);
}

// Position is the only link between effect and kernel: effect 7 is entry 38, BltFxStrip. An entry
// added or dropped shifts all later effects, and a list that is too short still compiles, with
// null pointers at its end.
const BltKernel BltTable[kBltSlots] = {
    // 0-7: plain layers, unscaled
    BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy,
    // 8-15: plain layers, scaled or mirrored
    BltScale, BltScale, BltScale, BltScale, BltScale, BltScale, BltScale, BltScale,
    // 16-31: no caller
    BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy,
    BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy,
    // 32-46: effects 1-15
    BltFxFill, BltFxWave, BltFxMask, BltFxRotate, BltCopy, BltCopy, BltFxStrip, BltFxPolyline,
    BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy,
    // 47: effect 16, the multi-draw
    BltFxMulti,
    // 48: effect 17
    BltCopy,
    // 49-53: effects 18-22, half size, scatter, lookup table, mosaic, mesh warp
    BltFxHalf, BltFxScatter, BltFxLut, BltFxMosaic, BltFxGridWarp,
    // 54-55: effects 23-24, raster shift and horizontal blur
    BltFxRaster, BltFxBlur,
    // 56-79: effects 25-48 (61: effect 30, number glyphs)
    BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltFxNumber, BltCopy, BltCopy,
    BltCopy, BltCopy, BltFxThreshold, BltFxMaskAt, BltCopy, BltCopy, BltCopy, BltCopy,
    BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy, BltCopy,
};

const BltKernel* BltTablePtr = BltTable;
ChrRec* BltCurChr = nullptr;
ChrRec BltDefaultState = DefaultState();

// Rewrites just these five fields; a change made to another field of the shared record lasts until
// BltReset.
void BltUseDefaultState() {
  BltDefaultState.drawBits = 0x10003;
  BltDefaultState.brightness = 255;
  BltDefaultState.level = 255;
  BltDefaultState.blendMode = 0;
  BltDefaultState.toneColour = 0;
  BltCurChr = &BltDefaultState;
}

int32_t CpuHasMMX() {
  // On x86-64 CPUID always exists (the flags-register toggle test of older
  // processors is moot); leaf 1 must be there and report bit 23.
  if (__get_cpuid_max(0, nullptr) < 1) return 0;
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  return (d >> 23) & 1;
}

int32_t BltInit() {
  int32_t mmx = CpuHasMMX();
  // The pointer already starts at this table, so the probe result does not change which kernels
  // run.
  if (mmx) BltTablePtr = BltTable;
  BltSetSimd(BltSimdBest());
  return mmx;
}

void BltDdaStep(int32_t out[4], int32_t delta, int32_t n) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (n <= 0 || delta == 0) return;
  const int32_t sign = delta > 0 ? 1 : -1;
  // |delta| in unsigned form, so that the most negative value has one too.
  const uint32_t mag = delta > 0 ? static_cast<uint32_t>(delta) : 0u - static_cast<uint32_t>(delta);
  const uint32_t un = static_cast<uint32_t>(n);
  out[0] = sign;
  out[1] = static_cast<int32_t>((mag / un) * static_cast<uint32_t>(sign));
  // Rounding up makes the last carry arrive in time. For delta 7 over 3 steps the step is 2 and
  // the fraction 21846; three of them add up to 65538, which carries once and gives 3 * 2 + 1 = 7.
  // Rounded down, 3 * 21845 = 65535 would never carry and the walk would end at 6.
  out[2] = static_cast<int32_t>(((mag % un) * 65536u + un - 1u) / un);
  out[3] = 0;
}

// Afterwards BltCurChr must be set again before drawing; BltCopy, for one, returns 0 while it is
// null.
void BltReset() {
  BltTablePtr = BltTable;
  BltCurChr = nullptr;
  BltDefaultState = DefaultState();
  BltSetSimd(BltSimdBest());
}
