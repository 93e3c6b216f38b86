// Drawing one character record into one surface through the kernel table.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

// Per-call factor vectors (B, G, R, A) handed to the kernels.
extern int32_t BltSrcVec[4];
extern int32_t BltDstVec[4];
extern int32_t BltToneVec[4];
// Destination rectangle of the last character that reached a kernel.
extern DXGLRect LastDrawRect;

// Draws character chr (0-1500) into physical surface dstSlot, clipped to
// clip (null: the destination's bounds) and the character's clip rectangle.
// Hidden characters, level 0, and numbers outside the tables draw nothing.
void LayerDraw(int32_t dstSlot, int32_t chr, const DXGLRect* clip);

// The geometry and kernel choice LayerDraw would use, without drawing (tests
// and the hit test share the rectangle rules). 0 when nothing would be drawn.
struct LayerDrawPlan {
  DXGLRect dst, src, clip;
  int32_t entry;  // kernel-table entry
  int32_t srcVec[4], dstVec[4], toneVec[4];
};
int32_t LayerDrawPrepare(int32_t dstSlot, int32_t chr, const DXGLRect* clip, LayerDrawPlan* plan);

// Truncating product of an integer and a scale, kept inside 32 bits.
int32_t LayerTruncMul(int32_t value, float scale);

void LayerDrawReset();  // vectors and LastDrawRect to 0 (tests)
