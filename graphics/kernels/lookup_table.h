// The lookup-table effect: every source pixel replaced by a colour of a
// table, chosen by a bit field of the pixel, and blended with the per-channel
// factors and the tone that LayerDraw builds.
#pragma once

#include <cstdint>

#include "graphics/kernels/blt_table.h"

int32_t BltFxLut(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                 const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                 int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                 uint32_t colourKey);
