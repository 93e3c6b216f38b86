// The page layout escapes: text origin, indent, new line, message start
// (clearing the page and returning every setting to its base), cursor
// placement, moving a picture with the window, the page kind, and the name
// plate drawn at a message start or the first new line of a page.
#pragma once

#include <cstdint>

#include "script/command_table.h"

struct MsgWinRec;

constexpr int kPageKinds = 16;
constexpr int kFaceConvValues = 6;

// The page kind that picks the name-plate rules: the current one, and the
// kind of a page replayed in seek mode (set by the replay).
extern int32_t PageKind;
extern int32_t ReplayPageKind;
// Per page kind: bit 16 plate at message start, 17 at the first new line,
// 23 none (normal play); bits 24, 25, 31, 9 and 15 the same for a replay;
// bit 7 no face drawing.
extern uint32_t FaceModeTbl[kPageKinds];
// 1 after a page start; the face escape adds 0x22; 0x40 once the plate step ran.
extern uint32_t NamePlateFlags;
// Row 1 normal play, row 0 the replay: name x, y, name part, name colour
// (-1 the person's), text offset x, y.
extern int32_t FaceConvTbl[2][kFaceConvValues];

// A page start: the plate may appear once more.
void NamePlatePageStart();
// Copies the base settings of a window into its current ones.
void MsgBaseToCurrent(MsgWinRec* win);
// Sets each empty text-extent rectangle to the cursor's point.
void MsgResetEmptyExtents(const MsgWinRec* win);

ArgCursor* PageKindRun(ArgCursor* cursor);      // \PageKind(
ArgCursor* OriginRun(ArgCursor* cursor);        // \xp
ArgCursor* IndentSetRun(ArgCursor* cursor);     // \xi
ArgCursor* IndentSpaceRun(ArgCursor* cursor);   // \x
ArgCursor* NewLineRun(ArgCursor* cursor);       // \n
ArgCursor* MessageStartRun(ArgCursor* cursor);  // \e, \eh
ArgCursor* MessageStartAllRun(ArgCursor* cursor);  // \ea
ArgCursor* CursorSetRun(ArgCursor* cursor);     // \v
ArgCursor* CursorSetBareRun(ArgCursor* cursor); // \va
ArgCursor* MoveWithWindowRun(ArgCursor* cursor);  // \vw
void LayoutEscapesBindCommands();

void LayoutEscapesReset();  // page kinds, face modes, plate flags and rows to their start values (tests)
