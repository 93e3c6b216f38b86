// Commands on the screen as a whole or on single characters outside the
// normal composition, and the pixel hit test of a character.
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "script/command_table.h"

extern DXGLRect ScreenClipRect;  // set by ScreenClip; stored only

// The colour of character chr's picture under the mouse, or 0 (outside the
// screen, the character's box or its source surface; transparent pixels).
uint32_t ChrHitTest(int32_t chr);

// A framed box of up to 16 parts laid side by side in src, drawn into dst.
void PartsBuild(int32_t dst, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t cw, int32_t ch,
                uint32_t mask, int32_t cols, int32_t rows);

ArgCursor* CAdjMsgRun(ArgCursor* cursor);
ArgCursor* WriteRun(ArgCursor* cursor);
ArgCursor* DispOffRun(ArgCursor* cursor);
ArgCursor* FullScrModeRun(ArgCursor* cursor);
ArgCursor* ScreenPosRun(ArgCursor* cursor);
ArgCursor* ScreenClipRun(ArgCursor* cursor);
ArgCursor* MChkChrRun(ArgCursor* cursor);
ArgCursor* RedrawWaitRun(ArgCursor* cursor);
ArgCursor* OvlCtrlRun(ArgCursor* cursor);
ArgCursor* RedrawAllRun(ArgCursor* cursor);
ArgCursor* ForceNoDrawRun(ArgCursor* cursor);
ArgCursor* PartsBuiltRun(ArgCursor* cursor);

void ScreenBindCommands();  // binds the commands above into the command table
void ScreenCommandsReset(); // the screen clip back to the screen (tests)
