// The character sprite commands: creating, placing and dressing characters,
// the timed source commands, and the clip-rectangle table.
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "script/command_table.h"

struct ChrRec;

constexpr int kClipRectMax = 16;
// Clip rectangles for LayerDraw; only ever added to. Entry 0 is the screen.
extern DXGLRect ClipRectTable[kClipRectMax];
extern int32_t ClipRectCount;

// Index of rect in the table, added when new (-1 when the table is full);
// stored in the character's clipIndex when the character exists.
int32_t ClipRectSlot(int32_t chr, const DXGLRect& rect);

ArgCursor* CInitRun(ArgCursor* cursor);
ArgCursor* CChkRun(ArgCursor* cursor);
ArgCursor* CAChkRun(ArgCursor* cursor);
ArgCursor* CMakeRun(ArgCursor* cursor);
ArgCursor* CMakeZRun(ArgCursor* cursor);
ArgCursor* CEraseRun(ArgCursor* cursor);
ArgCursor* ChangeZRun(ArgCursor* cursor);
ArgCursor* CPosRun(ArgCursor* cursor);
ArgCursor* CPosZRun(ArgCursor* cursor);
ArgCursor* CPosMRun(ArgCursor* cursor);
ArgCursor* CMoveRun(ArgCursor* cursor);
ArgCursor* CDrawSurfRun(ArgCursor* cursor);
ArgCursor* CSurfRun(ArgCursor* cursor);
ArgCursor* CSrcRun(ArgCursor* cursor);
ArgCursor* CSrcCRun(ArgCursor* cursor);
ArgCursor* CSrcARun(ArgCursor* cursor);
ArgCursor* CSrcACRun(ArgCursor* cursor);
ArgCursor* CCellRun(ArgCursor* cursor);
ArgCursor* CCellARun(ArgCursor* cursor);
ArgCursor* CCellABRun(ArgCursor* cursor);
ArgCursor* CReductRun(ArgCursor* cursor);
ArgCursor* CReductXYRun(ArgCursor* cursor);
ArgCursor* CToneRun(ArgCursor* cursor);
ArgCursor* CToneCRun(ArgCursor* cursor);
ArgCursor* CAlphaRun(ArgCursor* cursor);
ArgCursor* CAlphaMRun(ArgCursor* cursor);
ArgCursor* CCKeyRun(ArgCursor* cursor);
ArgCursor* CDrawModeRun(ArgCursor* cursor);
ArgCursor* CShowRun(ArgCursor* cursor);
ArgCursor* CUpdateRun(ArgCursor* cursor);
ArgCursor* CRedrawRun(ArgCursor* cursor);
ArgCursor* CGroupRun(ArgCursor* cursor);
ArgCursor* COvlRun(ArgCursor* cursor);
ArgCursor* CClipRun(ArgCursor* cursor);
ArgCursor* CExtDrawRun(ArgCursor* cursor);
ArgCursor* CExtPrmRun(ArgCursor* cursor);
ArgCursor* CSyncBRun(ArgCursor* cursor);
ArgCursor* CCopyRun(ArgCursor* cursor);
ArgCursor* CCopyRegRun(ArgCursor* cursor);
ArgCursor* CWrkRun(ArgCursor* cursor);
ArgCursor* CLWrkRun(ArgCursor* cursor);

void CharacterBindCommands();  // binds the commands above into the command table
void ClipRectReset();          // the table back to its one screen entry (tests)
