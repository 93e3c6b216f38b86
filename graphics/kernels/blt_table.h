// The drawing-kernel table: 80 kernels with one fifteen-argument signature,
// reached through BltTablePtr, and the draw state the kernels read.
//
// Slots 0-7 and 16-31 hold BltCopy, 8-15 BltScale; effect number e uses slot
// e + 31, and an effect without a kernel of its own draws through BltCopy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/tasks.h"

struct DXGLRect;

constexpr int kBltSlots = 80;
constexpr int kBltEffectBase = 31;  // effect number e lives in slot e + 31
constexpr int kChrRecFields = 62;

// Field numbers of the character record that the kernels read (and that the
// multi-draw changes for the length of its call).
enum ChrField : int {
  kChrDrawBits = 4,
  kChrX = 6,
  kChrY = 7,
  kChrZ = 8,
  kChrPriority = 9,
  kChrZoom = 10,  // f32
  kChrSrcW = 13,
  kChrSrcH = 14,
  kChrOriginX = 15,
  kChrOriginY = 16,
  kChrScaleX = 17,  // f32
  kChrScaleY = 18,  // f32
  kChrScaleZ = 19,  // f32
  kChrBrightness = 28,
  kChrLevel = 29,
  kChrBlendMode = 30,
  kChrToneColour = 31,
};

static_assert(offsetof(ChrRec, drawBits) == 4 * kChrDrawBits && offsetof(ChrRec, zoom) == 4 * kChrZoom &&
                  offsetof(ChrRec, srcW) == 4 * kChrSrcW && offsetof(ChrRec, scaleZ) == 4 * kChrScaleZ &&
                  offsetof(ChrRec, brightness) == 4 * kChrBrightness &&
                  offsetof(ChrRec, toneColour) == 4 * kChrToneColour,
              "field numbers match the record");

// One field of a character record by number (the record's stored layout).
int32_t BltChrInt(const ChrRec* chr, int field);
float BltChrFloat(const ChrRec* chr, int field);
void BltChrSetInt(ChrRec* chr, int field, int32_t value);
void BltChrSetFloat(ChrRec* chr, int field, float value);

// The kernel contract, arguments in call order: destination slot, rectangle,
// clip (or null) and factor vector (or null); source slot, rectangle, clip
// (or null) and factor vector (or null); effect parameter 0, two zeros,
// effect parameters 1-18 (or null), the tone vector, a zero, the colour key
// (0xFFFFFF = none). Rectangles are {left, top, right, bottom}, right and
// bottom exclusive. Returns 1 when drawn or nothing was visible, 0 when a
// surface it needs is empty or a precondition is missing.
using BltKernel = int32_t (*)(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec,
                              int32_t src, const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec,
                              int32_t prm0, int32_t zero1, int32_t zero2, const int32_t* prm,
                              const int32_t* toneVec, int32_t zero3, uint32_t colourKey);

extern const BltKernel BltTable[kBltSlots];
extern const BltKernel* BltTablePtr;  // the table in use; every caller calls through it

// The record whose draw state the kernels read; set by each caller right
// before a kernel call.
extern ChrRec* BltCurChr;
// The draw state of surface copies: draw bits 0x10003 (ignore-alpha set),
// brightness 255, level 255, blend mode 0, tone colour 0, all else 0.
extern ChrRec BltDefaultState;
// Writes those values into BltDefaultState and points BltCurChr at it.
void BltUseDefaultState();

int32_t CpuHasMMX();  // 1 when the processor reports MMX
int32_t BltInit();    // probes the processor and binds the table; returns the probe

// Splits delta into n steps: out = {sign, integer step, fraction in 1/65536
// units rounded up, accumulator 0}; all zero for n <= 0 or delta 0.
void BltDdaStep(int32_t out[4], int32_t delta, int32_t n);

// The kernels of this module.
int32_t BltCopy(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
                int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t colourKey);
int32_t BltScale(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                 const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
                 int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t colourKey);
int32_t BltFxMulti(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                   const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                   int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                   uint32_t colourKey);

void BltReset();  // BltTablePtr to BltTable, BltCurChr null, BltDefaultState reset, widest SIMD form (tests)
