// The mesh warp effect: the destination divided into 16 x 16 cells whose
// corner nodes carry source displacements from a division map; every pixel
// samples the source at the interpolation of its cell's four node positions.
#pragma once

#include <cstdint>

#include "graphics/kernels/blt_table.h"

constexpr int kMeshCell = 16;       // pixels per cell side
constexpr int kMeshMaxCells = 255;  // cells across at most

int32_t BltFxGridWarp(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                      const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                      int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                      uint32_t colourKey);
