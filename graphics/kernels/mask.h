// The mask effects: a 1:1 draw weighed or selected pixel by pixel by the value
// p1 * blue + p2 * green + p3 * red + p4 of a mask surface (slot p0).
#pragma once

#include <cstdint>

struct DXGLRect;

// Mask value 0..255 of a mask pixel with the factors as signed 16-bit numbers:
// 16-bit products that wrap, sums that saturate, then clamped.
int BltMaskValue(uint32_t maskPixel, int16_t blue, int16_t green, int16_t red, int16_t addend);

// The blend of the mask kernels: c onto d with weight w (0..255) in mode 0 or
// 1 (mix), 2 (add) or 3 (subtract), in 16-bit lanes; the same as BltBlend
// with the ignore-alpha bit clear.
uint32_t BltMaskBlend(uint32_t c, uint32_t d, int w, int mode);

// Effect 3: the mask read under each source pixel weighs it.
int32_t BltFxMask(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
           const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
           int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t colourKey);
// Effect 35: pixels drawn plainly where p5 <= mask < p6 or mask >= p7.
int32_t BltFxThreshold(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
           const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
           int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t colourKey);
// Effect 36: as effect 3 with mask pixel (p5, p6) under the source rectangle's corner.
int32_t BltFxMaskAt(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
           const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
           int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t colourKey);
