// The rotation effect, and the scan conversion of a turned rectangle that it
// shares with the strip: four corners ordered into a top corner, its right
// and left neighbours and the opposite corner, each boundary and a
// two-coordinate walk along the left one advanced by integer steppers.
#pragma once

#include <cstdint>

#include "graphics/kernels/fx_support.h"

struct DXGLRect;

// A corner: its number before turning (0 top-left, 1 top-right, 2
// bottom-left, 3 bottom-right) and where it landed.
struct BltQuadCorner {
  int32_t x, y;
  int num;
};

// The stepping state of one quadrilateral. Position k of a walk is the value
// after k steps, so that the state of any row comes in closed form and rows
// cut off above the clip cost nothing.
struct BltQuad {
  BltQuadCorner top, right, left, bottom;
  int32_t xr0;                      // right boundary on the top row
  fx::Dda upLeft, lowLeft;          // left boundary x: T to L, L to B
  fx::Dda upRight, lowRight;        // right boundary x: T to R, R to B
  fx::Dda upU, upV, lowU, lowV;     // the walk of (u, v) along the left boundary
  int32_t u0, v0;                   // its start at T
};

// One row's state: the boundaries, (u, v) at the left one and what the
// strip's edge correction needs of the left boundary's current part.
struct BltQuadRow {
  int32_t xl, xr, u, v;
  bool leftUFlat;          // the current part leaves u unchanged
  int32_t leftSign, leftStep, leftAcc;  // its x stepper and accumulator
};

// Builds the steppers for corners already ordered T, R, L, B. (u, v) starts
// at T's corner of the box {uLow..uHigh} x {vLow..vHigh}; the walk moves by
// the extents uSpan and vSpan, toward the low ends where T's number says so.
void BltQuadSetUp(BltQuad* q, const BltQuadCorner corners[4], int32_t uLow, int32_t uHigh, int32_t uSpan,
                  int32_t vLow, int32_t vHigh, int32_t vSpan);
// The state of row y, Y_T <= y < Y_B.
BltQuadRow BltQuadRowAt(const BltQuad& q, int64_t y);

// Effect 4: the layer turned by p1 (1/65536 turn, clockwise on screen) about
// pivot (p2, p3) in source pixels from the layer's corner, nearest source pixel.
int32_t BltFxRotate(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                    const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                    int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                    uint32_t colourKey);
