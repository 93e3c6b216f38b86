// The wave effect: a 1:1 draw whose rows are shifted along two sine waves.
#pragma once

#include <cstdint>

struct DXGLRect;

// Effect 2: row i shifted right by (SinFx(p2 + i * p3) * p1) >> 16 and taken from the source
// row moved up by (SinFx(p5 + i * p6) * p4) >> 16, clamped to the source clip.
int32_t BltFxWave(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
           const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
           int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t colourKey);
