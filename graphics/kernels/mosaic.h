// The mosaic effect: the layer's area covered by a grid of cells, each
// filled with one pixel picked at random among samples around its centre.
#pragma once

#include <cstdint>

#include "graphics/kernels/blt_table.h"

constexpr int kMosaicMaxSamples = 256;  // samples collected per cell; later ones are dropped

int32_t BltFxMosaic(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                    const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                    int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                    uint32_t colourKey);
