// The fill effect: one colour blended over the layer's rectangle.
#pragma once

#include <cstdint>

struct DXGLRect;

// Effect 1: colour p1 over the rectangle at dstRect's corner with srcRect's size, weighed by
// its alpha and the level (no "- 1": opaque at level 255 weighs 255).
int32_t BltFxFill(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
           const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
           int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t colourKey);
