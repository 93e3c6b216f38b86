// Anti-aliased strips of colour and the polyline drawn as a chain of them.
#pragma once

#include <cstdint>

struct DXGLRect;

// Effect 7: a strip of colour p1 from (p2, p3) to (p4, p5), p6 pixels wide, lengthened by p7
// before the start and p8 beyond the end; soft across, hard along.
int32_t BltFxStrip(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
           const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
           int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t colourKey);

// Effect 8: the points p2 .. p2 + p3 - 1 of table slot p1 (24-byte records: flags, x, y),
// scaled, turned by p4 and placed with the character, joined by strips through slot 38
// with colour p5, width p6 and extensions p7, p8.
int32_t BltFxPolyline(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
           const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
           int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t colourKey);
