// Composition of the characters into the page.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

extern DXGLRect DirtyRects[16];
extern int32_t DirtyRectCount;
extern int32_t FullRedraw;       // 1 = draw every collected character again
extern int32_t FrameShownFlag;   // 0 after each logic frame, 1 after each present

void LayerResetDraw();
void LayerCollect();
void LayerSort();
int32_t LayerMainPass();                   // nonzero when it drew
int32_t LayerOverlayPass(uint32_t flags);  // 0x80000000 = the main pass drew
int32_t CursorPass(uint32_t flags);        // also 1 = the overlay pass drew
void LayerClearChanged();
