// The half-size effect: each destination pixel the mean of a 2x2 source
// block, colour-keyed source pixels standing in for the destination pixel.
// Message text drawn at twice its size is shown through it.
#pragma once

#include <cstdint>

#include "graphics/kernels/blend_row.h"
#include "graphics/kernels/blt_table.h"

int32_t BltFxHalf(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                  const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                  int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                  uint32_t colourKey);

// One destination row of the average: n pixels from two source rows of 2n
// pixels each, keyed pixels replaced by the destination pixel (keyed false:
// the key can never match). The SSE2 form gives the same pixels.
void BltHalfRow(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, int n, bool keyed, uint32_t key,
                BltSimd level);
// The AVX2 part of an unkeyed row (built with -mavx2; call only where the
// processor has it): the pixels it did, a multiple of 8 up to n.
int BltHalfRowAvx2(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, int n);
