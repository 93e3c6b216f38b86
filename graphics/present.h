// Filling a rectangle, copying through the drawing-kernel table, and the
// present that shows a composed page.
//
// Every frame is composed into page 1001 in memory; the present converts the
// whole page into the conversion surface 1003, copies the visible piece
// (shifted by the screen shake, limited to the dirty union) onto the primary
// surface 1000 with black strips where the shake uncovers it, and hands the
// primary to the platform display.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

// Signed offset of the picture on the screen (set by the screen-position command).
extern int32_t ScreenShake[2];
// Non-zero (the default): wait for the vertical blank before showing.
extern int32_t VsyncFlag;
// While set, nothing is presented.
extern int32_t ForceNoDrawFlag;
// Set when a surface or the device failed in the present; the frame loop
// rebuilds the display and clears it.
extern int32_t DXGLDeviceLost;

int DXGLfillRect(int slot, const DXGLRect* rect, uint32_t colour);  // logical slot; null rect = whole surface
// Copies through kernel entry 0 (no key) or 1 (key), clipped to both surfaces.
int DXGLcopyRect(int srcSlot, const DXGLRect* srcRect, int dstSlot, const DXGLRect* dstRect, uint32_t key);
// The same without clip rectangles (callers pass rectangles inside both surfaces).
int DXGLcopy(int srcSlot, const DXGLRect* srcRect, int dstSlot, const DXGLRect* dstRect, uint32_t key);
// Shows physical page 1001 + pageIndex: whole without a list, else limited to
// the union of `count` rectangles.
int DXGLpresent(int pageIndex, const DXGLRect* rects, int count);

void DXGLpresentReset();  // shake 0, vsync on, draw allowed, not lost (tests)
