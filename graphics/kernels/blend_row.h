// Row loops of the pixel arithmetic: one loop per draw-state combination, in
// scalar, SSE2 and AVX2 forms, the fastest the processor has chosen at run
// time. All forms give the same pixels bit for bit.
#pragma once

#include <cstdint>

#include "graphics/kernels/pixel_math.h"

// Draws n source pixels onto n destination pixels by the state: key test on
// the raw source pixel, colour step, weight, blend. When the two runs overlap
// with the source before the destination, the pixels are still worked left
// to right one at a time, so a pixel written earlier is what a later one reads.
using BltRowFn = void (*)(uint32_t* dst, const uint32_t* src, int n, const BltPixelState& st);

enum class BltSimd { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

BltSimd BltSimdBest();                 // the widest form this processor runs
BltSimd BltSimdInUse();                // the form the kernels use
void BltSetSimd(BltSimd level);        // tests and benchmarks: choose a form (never above the best)
int BltRowIndex(const BltPixelState& st);  // 0-31: which specialised loop serves the state

BltRowFn BltRowFor(const BltPixelState& st);                        // the loop in use
BltRowFn BltRowForLevel(const BltPixelState& st, BltSimd level);    // the loop of one form

// The tables of the 32 loops per form (index from BltRowIndex).
extern const BltRowFn kBltRowsScalar[32];
extern const BltRowFn kBltRowsSse2[32];
extern const BltRowFn kBltRowsAvx2[32];
