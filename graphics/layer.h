// Composition of the characters into the page, once per drawn frame:
// collect, sort, the main pass, the overlay pass with its save-under copies,
// the cursor pass with the key-wait icon and the software cursor, and the
// dirty rectangles the present shows when the main pass drew nothing.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

constexpr int kDirtyRectMax = 16;
constexpr int kDrawListMax = 1500;
constexpr int kCursorSaveEntries = 8;

extern DXGLRect DirtyRects[kDirtyRectMax];
extern int32_t DirtyRectCount;
extern int32_t FullRedraw;       // 1 = draw every collected character again
extern int32_t FrameShownFlag;   // 0 after each logic frame, 1 after each present
extern int32_t OverlayMode;      // 1: kind 2 drawn with the normal characters, kind 3 not at all

// This frame's characters in drawing order, and how many are overlays.
extern int32_t DrawList[kDrawListMax];
extern int32_t DrawListCount;
extern int32_t DrawOverlayCount;

void LayerResetDraw();                     // per-frame state, save-under entries, cursor stepping
void LayerCollect();                       // builds DrawList from the changed characters and masks
void LayerSort();                          // by priority, then character number
int32_t LayerMainPass();                   // 1 when a listed character is not an overlay
void LayerDrawByKind(uint32_t kindMask);   // listed characters whose 1 << kind is in the mask
int32_t LayerOverlayPass(uint32_t forced); // 1 when it drew
int32_t CursorPass(uint32_t skipRestore);  // 1 when it drew the key-wait icon or the cursor
void LayerClearChanged();                  // changed := 0 for the listed characters but kind 3

void DirtyRectAdd(const DXGLRect& r);      // records r unless 16 are recorded

void LayerReset();  // every composition switch and table back to its start (tests)
