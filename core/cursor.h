// The mouse cursor: the Windows-style cursor loaded from cursor files, its
// visibility inside the window, and the software cursor's animation cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/input.h"

struct CurAnimCell {
  int32_t frames;  // frames to show the cell
  int32_t step;    // step to the next cell minus one (0 = the following cell, negative = back)
  int32_t x, y, width, height;  // source rectangle in the cursor pictures (surfaces 998 and 999)
  int32_t hot_x, hot_y;
};
static_assert(sizeof(CurAnimCell) == 32);

constexpr int kCurAnimGroups = 8;
constexpr int kCurAnimCells = 16;
constexpr int kCurNameSize = 260;

extern CurAnimCell CurAnimTable[kCurAnimGroups][kCurAnimCells];
extern int32_t CurAnimSel[kCurAnimGroups];  // 0: the mouse cursor's group; 1-7: key-wait icons
extern int CurHandle;                       // the loaded cursor (0 = none)
extern char CurName[kCurNameSize];          // path of the loaded file, "_arrow_" or empty
extern int32_t CurMode;                     // non-zero lets the cursor show inside the window
extern int32_t CurForceShow;                // 1 shows it whatever CurMode and the hide state say

void CurLoad(const char* name);        // load a cursor file (null or empty: none)
void CurOnSetCursor(int force);        // decide and set the cursor shape
int CurWarp(int32_t x, int32_t y);     // put the pointer at a logical position; 1
void CurAnimate(uint32_t now_ms);      // step an animated cursor
void CurPointerAt(int32_t x, int32_t y);  // the pointer's logical position this frame
void CurSetNone();                     // no cursor shape at all

// Decodes a .CUR/.ICO or .ANI file; false when it is not one we can read.
bool CurReadFile(const uint8_t* data, size_t size, platform::CursorPicture* out);

void CursorReset();  // everything back to its start state (tests)
