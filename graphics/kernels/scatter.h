// The scatter effect: every pixel of a layer moved by its own offset and
// drawn with its own weight, both from a parameter map entry chosen by the
// colour of a map surface at the pixel's source position.
#pragma once

#include <cstdint>

#include "graphics/kernels/blt_table.h"

constexpr int kPrmMapEntryBytes = 8;  // 3 bytes unused, u8 weight, i16 dx, i16 dy

int32_t BltFxScatter(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                     const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                     int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                     uint32_t colourKey);
